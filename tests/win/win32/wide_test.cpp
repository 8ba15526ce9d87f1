// The wide file layer: exact code page 949 conversion, long paths and the streaming safe save,
// against Wine's real file system.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "TestFiles.h"
#include "win32/File.h"
#include "win32/Handle.h"
#include "win32/Paths.h"
#include "win32/SafeSave.h"
#include "win32/TemporaryFile.h"
#include "win32/Text.h"

namespace {

// Names as the file system gives them, and whether each has an exact code page 949 form.
struct NameCase {
  const wchar_t* name;
  bool exact;
  const char* bytes;  // the exact form, when there is one
};

const NameCase kNames[] = {
    {L"plain.txt", true, "plain.txt"},
    {L"\xD55C\xAE00.txt", true, "\xC7\xD1\xB1\xDB.txt"},  // 한글.txt
    {L"\xB620.txt", true, "\x8C\x63.txt"},  // a character of the extended range (trail byte 'c')
    {L"Bob's notes.txt", true, "Bob's notes.txt"},
    {L"..\x20A9secret.txt", false, nullptr},        // won sign: best fit would give '\'
    {L"x\x00A6y.txt", false, nullptr},              // broken bar: best fit would give '|'
    {L"\xD83D\xDE00.txt", false, nullptr},          // an emoji (surrogate pair)
    {L"\x0E2A\x0E27\x0E31\x0E2A.txt", false, nullptr},  // Thai
    {L"\xD83D.txt", false, nullptr},                // a lone surrogate
};

TEST(Cp949, ConvertsExactlyOrNotAtAll) {
  for (const NameCase& c : kNames) {
    std::string bytes;
    bool ok = win::ToCp949(std::wstring_view(c.name), &bytes);
    EXPECT_EQ(ok, c.exact) << "case " << (&c - kNames);
    if (!c.exact) continue;
    EXPECT_EQ(bytes, c.bytes) << "case " << (&c - kNames);
    std::wstring back;
    ASSERT_TRUE(win::FromCp949(bytes, &back));
    EXPECT_EQ(back, c.name);
  }
}

TEST(Cp949, RefusesInvalidByteSequences) {
  const char* const invalid[] = {"\x81", "a\xC7", "\xC7\x0A", "\xFF\xFF"};
  for (const char* s : invalid) {
    std::wstring out;
    EXPECT_FALSE(win::FromCp949(std::string_view(s), &out)) << s;
  }
  std::wstring empty;
  EXPECT_TRUE(win::FromCp949(std::string_view(), &empty));
  EXPECT_TRUE(empty.empty());
}

class WideFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t base[MAX_PATH + 1];
    ASSERT_TRUE(GetTempPathW(MAX_PATH + 1, base));
    // The process id and the time: a folder of this run's own, even where an earlier run in the
    // same prefix was killed before it could remove its own.
    dir_ = std::wstring(base) + L"kbp-wide-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64()) + L"\\";
    ASSERT_TRUE(win::ForceDirectories(dir_.c_str()));
  }
  void TearDown() override {
    if (!dir_.empty()) kbptest::RemoveTree(dir_);
  }
  std::string Read(const std::wstring& path) {
    win::File f = win::File::OpenRead(path.c_str());
    if (!f.valid()) return "<missing>";
    std::string s(static_cast<size_t>(f.Size()), '\0');
    EXPECT_TRUE(f.Read(s.data(), s.size()));
    return s;
  }
  // The size of a file, also of one open for writing; -1 for none.
  int64_t SizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return -1;
    return static_cast<int64_t>(d.nFileSizeHigh) << 32 | d.nFileSizeLow;
  }
  bool AnyTemporaryFile(const std::wstring& folder) {
    WIN32_FIND_DATAW fd;
    std::wstring pattern = L"\\\\?\\" + folder + L"*.part";
    win::FindHandle h(FindFirstFileW(pattern.c_str(), &fd));
    return h.valid();
  }
  std::wstring dir_;
};

// A folder tree and a file whose full path is far beyond MAX_PATH, reached through the same
// calls as a short one; beyond the upper bound the calls refuse.
TEST_F(WideFolder, PathsLongerThanMaxPathWork) {
  std::wstring deep = dir_;
  while (deep.size() < 300) deep += L"\xD55C\xAE00 folder name\\";
  std::wstring file = deep + L"file.bin";
  ASSERT_GT(file.size(), 300u);
  ASSERT_TRUE(win::ForceDirectories(deep.c_str()));
  EXPECT_TRUE(win::IsFolder(deep.c_str()));
  ASSERT_EQ(win::SaveFileReplacing(file.c_str(), "long", 4), 0u);
  EXPECT_TRUE(win::IsFile(file.c_str()));
  EXPECT_EQ(Read(file), "long");
  ASSERT_EQ(win::SaveFileReplacing(file.c_str(), "longer", 6), 0u);  // over it: temp + move
  EXPECT_EQ(Read(file), "longer");
  EXPECT_FALSE(AnyTemporaryFile(deep));

  std::wstring tooLong = dir_ + std::wstring(win::kMaxPathLength, L'a');
  EXPECT_EQ(win::SaveFileReplacing(tooLong.c_str(), "x", 1),
            static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_FALSE(win::ForceDirectories((tooLong + L"\\b").c_str()));
}

// The tests' own clean-up: a read-only file at the bottom of a tree deeper than MAX_PATH goes
// with the tree.
TEST_F(WideFolder, TestCleanUpRemovesDeepTrees) {
  std::wstring tree = dir_ + L"tree";
  std::wstring deep = tree + L"\\";
  while (deep.size() < 300) deep += L"\xD55C\xAE00 folder name\\";
  ASSERT_TRUE(win::ForceDirectories(deep.c_str()));
  std::wstring file = deep + L"file.bin";
  ASSERT_EQ(win::SaveFileReplacing(file.c_str(), "x", 1), 0u);
  ASSERT_TRUE(SetFileAttributesW((L"\\\\?\\" + file).c_str(), FILE_ATTRIBUTE_READONLY));
  kbptest::RemoveTree(tree);
  EXPECT_FALSE(win::IsFolder(tree.c_str()));
  EXPECT_TRUE(win::IsFolder(dir_.c_str()));
}

// A path that would name the current folder (empty, relative) or a whole drive stops the
// program instead of removing anything. Outside the fixture: a death test runs its test again
// in a child, which would leave a fixture's folder behind.
TEST(TestCleanUp, RefusesPathsThatAreNotBelowADrive) {
  for (const wchar_t* path : {L"", L"tree", L".\\tree", L"\\tree", L"C:", L"C:\\", L"C:tree",
                              L"C:\\x\\..\\..\\"})
    EXPECT_DEATH(kbptest::RemoveTree(std::wstring(path)), "refused") << std::wstring(path).size();
}

TEST_F(WideFolder, ModulePathNamesThisProgram) {
  wchar_t self[win::kMaxPathLength + 1];
  ASSERT_TRUE(win::ModulePath(self, win::kMaxPathLength + 1));
  EXPECT_TRUE(win::IsFile(self));
  wchar_t tiny[4];
  EXPECT_FALSE(win::ModulePath(tiny, 4));
}

// Pieces written and then abandoned leave nothing under a new name and the old bytes under an
// existing one; committed pieces replace them; a read-only target is refused at the commit.
TEST_F(WideFolder, StreamingSaveCommitsOrLeavesThingsAsTheyWere) {
  std::wstring fresh = dir_ + L"\xC0C8 \xD30C\xC77C.bin", existing = dir_ + L"existing.bin";
  ASSERT_EQ(win::SaveFileReplacing(existing.c_str(), "old", 3), 0u);
  for (const std::wstring* target : {&fresh, &existing}) {
    win::SafeFileWriter out;
    ASSERT_EQ(out.Open(target->c_str()), 0u);
    ASSERT_EQ(out.Write("new ", 4), 0u);
    ASSERT_EQ(out.Write("bytes", 5), 0u);
    out.Abandon();
  }
  EXPECT_FALSE(win::IsFile(fresh.c_str()));
  EXPECT_EQ(Read(existing), "old");

  for (const std::wstring* target : {&fresh, &existing}) {
    win::SafeFileWriter out;
    ASSERT_EQ(out.Open(target->c_str()), 0u);
    ASSERT_EQ(out.Write("new ", 4), 0u);
    ASSERT_EQ(out.Write("bytes", 5), 0u);
    ASSERT_EQ(out.Commit(), 0u);
  }
  EXPECT_EQ(Read(fresh), "new bytes");
  EXPECT_EQ(Read(existing), "new bytes");
  EXPECT_FALSE(AnyTemporaryFile(dir_));

  // Attributes asked for are the file's once it has its name, read-only included.
  {
    win::SafeFileWriter out;
    ASSERT_EQ(out.Open(fresh.c_str()), 0u);
    ASSERT_EQ(out.Write("marked", 6), 0u);
    out.SetAttributesAtCommit(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    ASSERT_EQ(out.Commit(), 0u);
  }
  EXPECT_EQ(Read(fresh), "marked");
  EXPECT_EQ(GetFileAttributesW(fresh.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
            DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW(fresh.c_str(), FILE_ATTRIBUTE_NORMAL));

  // A read-only target and a folder of that name are refused when the file would take the
  // name, and stay as they were.
  std::wstring folder = dir_ + L"\xD3F4\xB354";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(SetFileAttributesW(existing.c_str(), FILE_ATTRIBUTE_READONLY));
  for (const std::wstring* target : {&existing, &folder}) {
    win::SafeFileWriter out;
    ASSERT_EQ(out.Open(target->c_str()), 0u);
    ASSERT_EQ(out.Write("other", 5), 0u);
    EXPECT_EQ(out.Commit(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(Read(existing), "new bytes");
  EXPECT_TRUE(win::IsFolder(folder.c_str()));
  EXPECT_FALSE(AnyTemporaryFile(dir_));
  SetFileAttributesW(existing.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Until it is committed the file is written under "<name>.part" and the target's name is not
// taken; a writer that goes out of scope uncommitted removes its file.
TEST_F(WideFolder, AnUncommittedWriterRemovesItsFile) {
  std::wstring target = dir_ + L"gone.bin";
  {
    win::SafeFileWriter out;
    ASSERT_EQ(out.Open(target.c_str()), 0u);
    ASSERT_EQ(out.Write("abc", 3), 0u);
    EXPECT_FALSE(win::IsFile(target.c_str()));
    EXPECT_EQ(SizeOf(target + L".part"), 3);
  }
  EXPECT_FALSE(win::IsFile(target.c_str()));
  EXPECT_FALSE(AnyTemporaryFile(dir_));
}

// The temporary name: the target's name and ".part"; where that is taken (here by a file a
// killed run left behind, and by a folder), a counter before the suffix; a name too long for
// one component is cut short, never inside a surrogate pair. What was there stays untouched.
TEST_F(WideFolder, TemporaryNamesSayWhatTheyAreAndNeverTakeAnotherFile) {
  std::wstring target = dir_ + L"\xBC31\xC5C5.bin";
  ASSERT_EQ(win::SaveFileReplacing((target + L".part").c_str(), "left by a kill", 14), 0u);
  ASSERT_TRUE(win::ForceDirectories((target + L" (2).part").c_str()));
  {
    win::SafeFileWriter out;
    ASSERT_EQ(out.Open(target.c_str()), 0u);
    ASSERT_EQ(out.Write("whole", 5), 0u);
    EXPECT_EQ(SizeOf(target + L" (3).part"), 5);
    ASSERT_EQ(out.Commit(), 0u);
  }
  EXPECT_EQ(Read(target), "whole");
  EXPECT_EQ(Read(target + L".part"), "left by a kill");
  EXPECT_TRUE(win::IsFolder((target + L" (2).part").c_str()));
  EXPECT_FALSE(win::IsFile((target + L" (3).part").c_str()));

  // 251 units ending in an emoji (a surrogate pair): ".part" does not fit after all of it.
  std::wstring longName = std::wstring(249, L'n') + L"\xD83D\xDE00";
  std::wstring longTarget = dir_ + longName;
  wchar_t temp[win::kMaxPathLength + 1];
  win::File f = win::CreateFileBeside(longTarget.c_str(), win::kPartSuffix, temp);
  ASSERT_TRUE(f.valid()) << GetLastError();
  EXPECT_EQ(std::wstring(temp), dir_ + std::wstring(249, L'n') + L".part");
  ASSERT_TRUE(f.Write("x", 1));
  ASSERT_TRUE(f.Rename(longTarget.c_str(), false));
  f.Close();
  EXPECT_EQ(Read(longTarget), "x");
}

}  // namespace
