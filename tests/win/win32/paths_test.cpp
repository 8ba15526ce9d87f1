// The file helpers against Wine's real file system.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "TestFiles.h"
#include "win32/File.h"
#include "win32/Handle.h"
#include "win32/Paths.h"
#include "win32/Text.h"

namespace {

// Gives each test a folder named after the process id. Tests run in one process share that name
// one after another, so each relies on the TearDown before it to start with an empty folder.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char base[MAX_PATH + 1];
    ASSERT_TRUE(GetTempPathA(sizeof base, base));
    dir_ = std::string(base) + "kbp-win32-" + std::to_string(GetCurrentProcessId()) + "\\";
    ASSERT_TRUE(win::ForceDirectories(dir_.c_str()));
  }
  void TearDown() override {
    // The name is still empty if SetUp failed before building it, and RemoveTree would abort the
    // whole test program on an empty path.
    if (!dir_.empty()) kbptest::RemoveTree(dir_);
  }
  std::string Read(const std::string& path) {
    win::File f = win::File::OpenRead(path.c_str());
    // A file that cannot be opened shows up as a readable mismatch in the caller's comparison.
    if (!f.valid()) return "<missing>";
    std::string s(static_cast<size_t>(f.Size()), '\0');
    EXPECT_TRUE(f.Read(&s[0], s.size()));
    return s;
  }
  // A ".part" file left in the folder, looked for through the wide call.
  bool AnyTemporaryFile() {
    std::wstring pattern;
    EXPECT_TRUE(win::FromCp949(dir_ + "*.part", &pattern));
    WIN32_FIND_DATAW fd;
    win::FindHandle h(FindFirstFileW(pattern.c_str(), &fd));
    // The handle is valid only if something matched, so one search answers the question without a
    // loop.
    return h.valid();
  }
  std::string dir_;
};

TEST_F(TempDir, FolderPartStopsAtTheLastBackslashOrColon) {
  // The separator counts as part of the folder: "C:\work\" is 8 characters, "C:\" is 3 and "C:" is
  // 2.
  EXPECT_EQ(win::FolderPartLength("C:\\work\\photos"), 8u);
  EXPECT_EQ(win::FolderPartLength("C:\\"), 3u);
  EXPECT_EQ(win::FolderPartLength("C:a.txt"), 2u);
  EXPECT_EQ(win::FolderPartLength("a.txt"), 0u);
}

TEST_F(TempDir, ForceDirectoriesCreatesEveryMissingParent) {
  std::string deep = dir_ + "a\\b\\c\\";
  EXPECT_TRUE(win::ForceDirectories(deep.c_str()));
  EXPECT_TRUE(win::IsFolder((dir_ + "a\\b\\c").c_str()));
  // A file in the way makes it fail.
  ASSERT_EQ(win::SaveFileReplacing((dir_ + "f").c_str(), "x", 1), 0u);
  // f is a file, so it cannot serve as the parent folder of g.
  EXPECT_FALSE(win::ForceDirectories((dir_ + "f\\g").c_str()));
}

TEST_F(TempDir, SaveFileReplacingReplacesAndLeavesNoTemporaryFile) {
  std::string target = dir_ + "out.bin";
  ASSERT_EQ(win::SaveFileReplacing(target.c_str(), "first", 5), 0u);
  // The first save met a free name; this one meets an existing file, which is the replacing case.
  ASSERT_EQ(win::SaveFileReplacing(target.c_str(), "second", 6), 0u);
  EXPECT_EQ(Read(target), "second");
  EXPECT_FALSE(AnyTemporaryFile());
}

TEST_F(TempDir, SaveFileReplacingLeavesAReadOnlyFileAlone) {
  std::string target = dir_ + "ro.txt";
  ASSERT_EQ(win::SaveFileReplacing(target.c_str(), "keep", 4), 0u);
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
  // The result is an error code with 0 for success, so any other value is a refusal. The read
  // below shows that the old bytes survived it.
  EXPECT_NE(win::SaveFileReplacing(target.c_str(), "new", 3), 0u);
  EXPECT_EQ(Read(target), "keep");
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(TempDir, AFileMarkedForDeletionGoesWithItsHandle) {
  std::string dropped = dir_ + "dropped.bin", kept = dir_ + "kept.bin";
  {
    // The inner scope matters: leaving it closes both handles, which is the event under test. The
    // second file is never marked and shows that closing alone deletes nothing.
    win::File f = win::File::CreateNew(dropped.c_str());
    win::File g = win::File::CreateNew(kept.c_str());
    ASSERT_TRUE(f.valid() && g.valid());
    ASSERT_TRUE(f.Write("abc", 3) && g.Write("abc", 3));
    ASSERT_TRUE(f.MarkForDeletion());
    EXPECT_TRUE(win::IsFile(dropped.c_str()));  // until the handle closes
  }
  EXPECT_FALSE(win::IsFile(dropped.c_str()));
  EXPECT_EQ(Read(kept), "abc");
}

// A write that fails half-way (here: the source buffer cannot be read) leaves no file under a
// new name, keeps the file that was there, and leaves no temporary file behind.
TEST_F(TempDir, SaveFileReplacingThatFailsHalfWayLeavesThingsAsTheyWere) {
  // Windows keeps the lowest 64 KB of a process's address space unmapped, so nothing can be read
  // from address 16 and the write itself has to fail.
  const void* unreadable = reinterpret_cast<const void*>(static_cast<uintptr_t>(16));
  std::string fresh = dir_ + "fresh.bin", existing = dir_ + "existing.bin";
  ASSERT_EQ(win::SaveFileReplacing(existing.c_str(), "old", 3), 0u);

  // One target has no earlier file and the other has one, so both promises are tested: no new file
  // appears, and old content stays.
  EXPECT_NE(win::SaveFileReplacing(fresh.c_str(), unreadable, 4096), 0u);
  EXPECT_NE(win::SaveFileReplacing(existing.c_str(), unreadable, 4096), 0u);

  EXPECT_FALSE(win::IsFile(fresh.c_str()));
  EXPECT_EQ(Read(existing), "old");
  EXPECT_FALSE(AnyTemporaryFile());
}

TEST_F(TempDir, SaveFileReplacingIntoAMissingFolderFailsCleanly) {
  // Nothing creates the folder "nope": unlike ForceDirectories, the save does not make missing
  // parents, and it has to report that as an error code.
  EXPECT_NE(win::SaveFileReplacing((dir_ + "nope\\x.txt").c_str(), "x", 1), 0u);
}

}  // namespace
