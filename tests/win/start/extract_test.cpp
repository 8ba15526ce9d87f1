// The stub end to end under Wine: archives made with the project's codec, the test build's
// stub run as a child process, the extracted files compared byte for byte.
#include <gtest/gtest.h>

#include <windows.h>

#include "ArchiveBuilder.h"
#include "StubSandbox.h"
#include "win32/Text.h"

namespace kbptest {
namespace {

using Files = std::vector<std::string>;

// Code page 949 bytes: "사진" (photos), "가" (a syllable), "출력" (output), "문서" (documents).
const std::string kPhotos = "\xBB\xE7\xC1\xF8";
const std::string kGa = "\xB0\xA1";
const std::string kOutput = "\xC3\xE2\xB7\xC2";
const std::string kDocuments = "\xB9\xAE\xBC\xAD";

// The system's text for an error code, as a box of this process's code page shows it.
std::string SystemText(DWORD code) {
  char text[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) --n;
  EXPECT_GT(n, 0u) << "no text for system error " << code;
  return std::string(text, n);
}

// The system's text without its final full stop, as the report puts it inside its sentence.
std::string Sentence(std::string text) {
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// Files of every size class the chunked inflate cares about, in nested folders without folder
// lines, with spaces, apostrophes and Korean names.
struct Sample {
  std::string path;
  std::string data;
};
std::vector<Sample> Samples() {
  return {
      {"readme.txt", "hello\r\n"},
      {"photos\\2023\\summer\\beach.jpg", Pattern(5000, 1)},
      {"empty.bin", ""},
      {"chunks\\exact.bin", Pattern(102400, 2)},
      {"chunks\\plus one.bin", Pattern(102401, 3)},
      {"chunks\\three.bin", Pattern(3 * 102400, 4)},
      {kPhotos + "\\" + kGa + ".txt", "korean"},
      {"Bob's files\\it's here.txt", "apostrophe"},
  };
}

ArchiveBuilder SampleArchive() {
  ArchiveBuilder a;
  a.Folder("empty folder");
  for (const Sample& s : Samples()) a.File(s.path, s.data);
  a.Folder("photos");  // a folder line after its files changes nothing
  return a;
}

void ExpectSamplesIn(const StubSandbox& box) {
  for (const Sample& s : Samples()) {
    auto got = ReadBytes(box.Out(s.path));
    ASSERT_TRUE(got.has_value()) << s.path;
    EXPECT_TRUE(*got == s.data) << s.path << ": " << got->size() << " bytes, want "
                                << s.data.size();
  }
}

const Files kSampleTree = {
    "Bob's files\\",
    "Bob's files\\it's here.txt",
    "chunks\\",
    "chunks\\exact.bin",
    "chunks\\plus one.bin",
    "chunks\\three.bin",
    "empty folder\\",
    "empty.bin",
    "photos\\",
    "photos\\2023\\",
    "photos\\2023\\summer\\",
    "photos\\2023\\summer\\beach.jpg",
    "readme.txt",
    kPhotos + "\\",
    kPhotos + "\\" + kGa + ".txt",
};

Files Sorted(Files f) {
  std::sort(f.begin(), f.end());
  return f;
}

TEST(StubExtract, SelfExtractorRecreatesTheTreeBesideItself) {
  StubSandbox box;
  ChildResult r = box.RunSelfExtractor(SampleArchive().Build());
  ASSERT_TRUE(Succeeded(r));
  EXPECT_EQ(box.Extracted(), Sorted(kSampleTree));
  ExpectSamplesIn(box);
  EXPECT_EQ(ListTree(box.inDir()), Files{});  // not in the working folder
}

TEST(StubExtract, ArchiveOnTheCommandLineGoesToTheStubsFolder) {
  // The stub in a Korean-named folder, the archive elsewhere with spaces in its name, and
  // further words that are ignored.
  StubSandbox box(kOutput);
  std::string name = kDocuments + " my archive.kbp";
  ChildResult r = box.RunPlain(SampleArchive().Build(), name, "ignored \"more words\"");
  ASSERT_TRUE(Succeeded(r));
  EXPECT_EQ(box.Extracted(), Sorted(kSampleTree));
  ExpectSamplesIn(box);
  EXPECT_EQ(ListTree(box.inDir()), Files{name});
}

TEST(StubExtract, AnEmptyIndexIsAFullPass) {
  StubSandbox box;
  ASSERT_TRUE(Succeeded(box.RunSelfExtractor(ArchiveBuilder().Build())));
  EXPECT_EQ(box.Extracted(), Files{});
}

TEST(StubExtract, OnlyTheExactKindFileIsAFile) {
  // "file" in lower case, or any other kind, stands for a folder.
  ArchiveBuilder a;
  a.File("real.txt", "x");
  a.Line("file|lower|0|1|9|0.00 %");
  a.Line("LINK|other|-|0|0|0");
  StubSandbox box;
  ASSERT_TRUE(Succeeded(box.RunSelfExtractor(a.Build())));
  EXPECT_EQ(box.Extracted(), (Files{"lower\\", "other\\", "real.txt"}));
}

TEST(StubExtract, ReplacesAFileOfTheSameNameAndLeavesNoTemporaryFile) {
  StubSandbox box;
  ASSERT_TRUE(WriteBytes(box.Out("readme.txt"), "an older and longer text"));
  ArchiveBuilder a;
  a.File("readme.txt", "new");
  ASSERT_TRUE(Succeeded(box.RunSelfExtractor(a.Build())));
  EXPECT_EQ(ReadBytes(box.Out("readme.txt")), std::optional<std::string>("new"));
  EXPECT_EQ(box.Extracted(), Files{"readme.txt"});
}

TEST(StubExtract, AReadOnlyFileStaysAndTheRunGoesOnThenReports) {
  StubSandbox box;
  ASSERT_TRUE(WriteBytes(box.Out("locked.txt"), "keep me"));
  ASSERT_TRUE(SetFileAttributesA(box.Out("locked.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  ArchiveBuilder a;
  a.File("before.txt", "1");
  a.File("locked.txt", "overwritten");
  a.File("after.txt", "3");
  ChildResult r = box.RunSelfExtractor(a.Build());
  EXPECT_TRUE(Reported(r, {"1 entry was not extracted", "index line 2", "\"locked.txt\"",
                           "could not be written"}));
  EXPECT_EQ(ReadBytes(box.Out("locked.txt")), std::optional<std::string>("keep me"));
  EXPECT_EQ(box.Extracted(), (Files{"after.txt", "before.txt", "locked.txt"}));
}

// A file that another program (this test) holds open without sharing: the report gives the
// system's reason, that it is in use.
TEST(StubExtract, AFileInUseIsNeitherReplacedNorDamaged) {
  StubSandbox box;
  ASSERT_TRUE(WriteBytes(box.Out("busy.txt"), "in use"));
  std::wstring busyPath;
  ASSERT_TRUE(win::FromCp949(box.Out("busy.txt"), &busyPath));
  HANDLE busy = CreateFileW(busyPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(busy, INVALID_HANDLE_VALUE);
  ArchiveBuilder a;
  a.File("busy.txt", "replacement");
  a.File("after.txt", "after");
  ChildResult r = box.RunSelfExtractor(a.Build());
  CloseHandle(busy);
  EXPECT_TRUE(Reported(r, {"1 entry was not extracted", "\"busy.txt\"",
                           "(system error 32: " + Sentence(SystemText(ERROR_SHARING_VIOLATION)) + ")."}));
  EXPECT_EQ(ReadBytes(box.Out("busy.txt")), std::optional<std::string>("in use"));
  EXPECT_EQ(box.Extracted(), (Files{"after.txt", "busy.txt"}));
}

TEST(StubExtract, EntriesThatCannotBeSavedAreCountedAndTheFirstIsNamed) {
  // A file where a folder is needed (for a file's folder and for a folder line), and a folder
  // where the file should go.
  StubSandbox box;
  ASSERT_TRUE(WriteBytes(box.Out("blocker"), "a file"));
  ASSERT_TRUE(MakeFolder(box.Out("taken.txt")));
  ArchiveBuilder a;
  a.File("ok1.txt", "1");
  a.File("blocker\\inside.txt", "2");
  a.Folder("blocker\\sub");
  a.File("taken.txt", "3");
  a.File("ok2.txt", "4");
  ChildResult r = box.RunSelfExtractor(a.Build());
  EXPECT_TRUE(Reported(r, {"3 entries were not extracted", "index line 2",
                           "\"blocker\\inside.txt\""}));
  EXPECT_EQ(box.Extracted(), (Files{"blocker", "ok1.txt", "ok2.txt", "taken.txt\\"}));
  EXPECT_EQ(ReadBytes(box.Out("blocker")), std::optional<std::string>("a file"));
}

TEST(StubExtract, AMissingArchiveIsReported) {
  StubSandbox box;
  ChildResult r = RunChild(Quoted(box.Out("start.exe")) + " " + Quoted(box.inDir() + "none.kbp"),
                           box.inDir());
  EXPECT_TRUE(Reported(r, {"File error", "none.kbp"}));
}

TEST(StubExtract, AnArchivePathLongerThanAnyFilePathIsReportedNotCut) {
  // Cut to MAX_PATH characters the argument would name another archive, which exists here.
  StubSandbox box;
  std::string folder = box.inDir() + std::string(100, 'd') + "\\";
  ASSERT_TRUE(MakeFolder(folder));
  std::string cut = folder + std::string(MAX_PATH - folder.size(), 'f');
  ArchiveBuilder a;
  a.File("wrong.txt", "must not appear");
  ASSERT_TRUE(WriteBytes(cut, a.Build()));
  ChildResult r = RunChild(Quoted(box.Out("start.exe")) + " " + Quoted(cut + "ggg"), box.inDir());
  EXPECT_TRUE(Reported(r, {"File error"}));
  EXPECT_EQ(box.Extracted(), Files{});
}

}  // namespace
}  // namespace kbptest
