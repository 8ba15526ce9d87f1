// kbp and the Windows programs on each other's archives, the Windows programs run under Wine
// through the driver that answers their boxes (tests/win/kbp/run_answering.cpp):
//   - an archive made by `kbp a` is extracted alike by the stub (named on its command line, and
//     as the self-extractor that `kbp sfx` wrote) and by the archiver's /d, at every level;
//   - an archive made by the archiver's /c is listed and extracted alike by kbp, and its blocks
//     are the ones `kbp a` writes for the same files;
//   - the same folder through `kbp a` and the archiver's /c gives the same index lines in the
//     same order, with the same blocks.
// Registered as native.kbp_wine when the build knows the Windows test build (tools/common.sh);
// ./test starts the Wine session it needs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "ArchiveBuilder.h"
#include "KbpTestSupport.h"
#include "archive/IndexReader.h"
#include "archive/PiecePlan.h"
#include "posix/Cp949.h"

namespace kbptest {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string WindowsPath(const std::string& unixPath) {
  std::string p = "Z:" + unixPath;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

std::string Quote(const std::string& word) { return "\"" + word + "\""; }

// Runs a Windows command line under Wine through the driver; its exit code and what it printed.
KbpResult RunWindows(const std::string& commandLine) {
  const std::string build = Env("KBP_WINDOWS_BUILD");
  std::vector<std::string> args = {Env("KBP_WINE"), build + "/tests/win/kbp/run_answering.exe",
                                   "300000", commandLine};
  return RunProgram(args, ".");
}

// The tree every test stores: Korean names, an empty file, an empty folder, nesting, a file of
// several chunks, a name with an apostrophe.
void MakeSampleTree(const std::string& root) {
  WriteFile(root + "/사진/여름/바다.txt", "파도 소리");
  WriteFile(root + "/사진/큰 파일.bin", Pattern(350000, 3));
  WriteFile(root + "/empty.txt", "");
  WriteFile(root + "/Bob's notes.txt", "notes");
  WriteFile(root + "/a/b/c/deep.txt", "deep");
  MakeFolders(root + "/빈 폴더");
}

// FILE entries of an archive by path: their blocks as stored.
std::map<std::string, std::string> Blocks(const std::string& archive) {
  const std::string bytes = *ReadFile(archive);
  std::map<std::string, std::string> blocks;
  for (const std::string& text : IndexLines(archive)) {
    kbp::IndexEntry e;
    EXPECT_EQ(kbp::ParseIndexLine(kbp::Span(text.data(), text.size()), &e), kbp::Error::None);
    if (e.kind == kbp::EntryKind::File)
      blocks[std::string(e.path.data, e.path.size)] = bytes.substr(e.offset, e.stored);
  }
  return blocks;
}

class KbpWine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Env("KBP_WINE").empty()) << "no Wine session (run through ./test)";
    ASSERT_FALSE(Env("KBP_WINDOWS_BUILD").empty());
    stub = Env("KBP_WINDOWS_BUILD") + "/dist/start.dat";
    archiver = Env("KBP_WINDOWS_BUILD") + "/dist/archiver.exe";
    ASSERT_TRUE(Exists(stub) && Exists(archiver));
  }
  std::string stub, archiver;
};

TEST_F(KbpWine, TheStubAndTheArchiverExtractWhatKbpMade) {
  Scratch s;
  MakeSampleTree(s / "src/tree");
  ASSERT_EQ(RunKbp({"a", s / "made.kbp", s / "src/tree"}).exitCode, 0);
  const std::vector<std::string> expected = ListTree(s / "src");

  // The stub, with the archive named on its command line, extracts into its own folder.
  WriteFile(s / "plain/start.exe", *ReadFile(stub));
  KbpResult plain = RunWindows(Quote(WindowsPath(s / "plain/start.exe")) + " " +
                               Quote(WindowsPath(s / "made.kbp")));
  EXPECT_EQ(plain.exitCode, 0) << plain.out << plain.err;
  RemoveTree(s / "plain/start.exe");
  EXPECT_EQ(ListTree(s / "plain"), expected);

  // The self-extractor that kbp sfx wrote.
  MakeFolders(s / "sfx");
  ASSERT_EQ(RunKbp({"sfx", s / "made.kbp", "--stub", stub, "-o", s / "sfx/setup.exe"}).exitCode, 0);
  KbpResult sfx = RunWindows(Quote(WindowsPath(s / "sfx/setup.exe")));
  EXPECT_EQ(sfx.exitCode, 0) << sfx.out << sfx.err;
  RemoveTree(s / "sfx/setup.exe");
  EXPECT_EQ(ListTree(s / "sfx"), expected);

  // The archiver's /d extracts beside the archive and says so in one box.
  WriteFile(s / "archiver/made.kbp", *ReadFile(s / "made.kbp"));
  KbpResult d = RunWindows(Quote(WindowsPath(archiver)) + " /d " +
                           Quote(WindowsPath(s / "archiver/made.kbp")));
  EXPECT_EQ(d.exitCode, 0) << d.out << d.err;
  EXPECT_TRUE(d.out.find("box:") != std::string::npos && d.out.find("box:") == d.out.rfind("box:"))
      << d.out;  // one box, the end box
  RemoveTree(s / "archiver/made.kbp");
  EXPECT_EQ(ListTree(s / "archiver"), expected);

  for (const char* folder : {"plain", "sfx", "archiver"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(ReadFile(s / (std::string(folder) + "/tree/사진/큰 파일.bin")), Pattern(350000, 3));
    EXPECT_EQ(ReadFile(s / (std::string(folder) + "/tree/사진/여름/바다.txt")), "파도 소리");
  }
}

// What the extension block carries from kbp a to the Windows programs: the stub (plain and as a
// self-extractor) and the archiver's /d write the real names Windows can hold (an emoji, Thai; a
// name with ':' under its substitute), the dates to the second and the read-only mark, and a
// link as the small file naming its target.
TEST_F(KbpWine, TheStubKeepsDatesMarksAndNamesFromKbp) {
  Scratch s;
  const std::string emoji = "tree/\xF0\x9F\x98\x80 smile.txt";
  const std::string thai = "tree/\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5";
  WriteFile(s / ("src/" + emoji), "emoji");
  WriteFile(s / ("src/" + thai), "thai");
  WriteFile(s / "src/tree/a:b.txt", "colon");
  WriteFile(s / "src/tree/locked.txt", "locked");
  ASSERT_EQ(::symlink("locked.txt", (s / "src/tree/link").c_str()), 0);
  ASSERT_EQ(::chmod((s / "src/tree/locked.txt").c_str(), 0444), 0);
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const std::string& f : {emoji, thai, std::string("tree/locked.txt")})
    ASSERT_EQ(::utimensat(AT_FDCWD, (s / ("src/" + f)).c_str(), times, 0), 0);
  ASSERT_EQ(RunKbp({"a", s / "made.kbp", s / "src/tree"}).exitCode, 0);
  MakeFolders(s / "sfx");
  ASSERT_EQ(RunKbp({"sfx", s / "made.kbp", "--stub", stub, "-o", s / "sfx/setup.exe"}).exitCode, 0);

  WriteFile(s / "plain/start.exe", *ReadFile(stub));
  KbpResult plain = RunWindows(Quote(WindowsPath(s / "plain/start.exe")) + " " +
                               Quote(WindowsPath(s / "made.kbp")));
  EXPECT_EQ(plain.exitCode, 0) << plain.out << plain.err;
  KbpResult sfx = RunWindows(Quote(WindowsPath(s / "sfx/setup.exe")));
  EXPECT_EQ(sfx.exitCode, 0) << sfx.out << sfx.err;
  WriteFile(s / "archiver/made.kbp", *ReadFile(s / "made.kbp"));
  KbpResult d = RunWindows(Quote(WindowsPath(archiver)) + " /d " +
                           Quote(WindowsPath(s / "archiver/made.kbp")));
  EXPECT_EQ(d.exitCode, 0) << d.out << d.err;
  for (const char* folder : {"plain", "sfx", "archiver"}) {
    SCOPED_TRACE(folder);
    const std::string out = s / folder;
    EXPECT_EQ(ReadFile(out + "/" + emoji), "emoji");
    EXPECT_EQ(ReadFile(out + "/" + thai), "thai");
    EXPECT_EQ(ReadFile(out + "/tree/a_b.txt"), "colon");
    EXPECT_EQ(ReadFile(out + "/tree/link"), "locked.txt");
    for (const std::string& f : {emoji, thai, std::string("tree/locked.txt")}) {
      struct stat st {};
      ASSERT_EQ(::stat((out + "/" + f).c_str(), &st), 0) << f;
      EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << f;
    }
    struct stat locked {};
    ASSERT_EQ(::stat((out + "/tree/locked.txt").c_str(), &locked), 0);
    EXPECT_EQ(locked.st_mode & 0222, 0u);  // Wine keeps the read-only mark as no write bits
    ::chmod((out + "/tree/locked.txt").c_str(), 0644);
  }
  ::chmod((s / "src/tree/locked.txt").c_str(), 0644);
}

// What the archiver's /c keeps reaches every reader: its own /d, the stub named on its command
// line and as the self-extractor its /e makes, and kbp x. Real names (an emoji, a Thai folder),
// the dates of files and of a folder to the second, the read-only mark.
TEST_F(KbpWine, EveryReaderKeepsWhatTheArchiverStored) {
  Scratch s;
  const std::string emoji = "tree/\xF0\x9F\x98\x80 smile.txt";
  const std::string thai = "tree/\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA";
  WriteFile(s / ("src/" + emoji), "emoji");
  WriteFile(s / ("src/" + thai + "/inner.txt"), "thai");
  WriteFile(s / "src/tree/locked.txt", "locked");
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  const std::vector<std::string> stamped = {emoji, thai + "/inner.txt", "tree/locked.txt", thai};
  for (const std::string& f : stamped)
    ASSERT_EQ(::utimensat(AT_FDCWD, (s / ("src/" + f)).c_str(), times, 0), 0) << f;
  ASSERT_EQ(::chmod((s / "src/tree/locked.txt").c_str(), 0444), 0);
  KbpResult c =
      RunWindows(Quote(WindowsPath(archiver)) + " /c " + Quote(WindowsPath(s / "src/tree")));
  ASSERT_EQ(c.exitCode, 0) << c.out << c.err;
  ::chmod((s / "src/tree/locked.txt").c_str(), 0644);
  const std::string made = *ReadFile(s / "src/tree.kbp");

  WriteFile(s / "archiver/tree.kbp", made);
  KbpResult d = RunWindows(Quote(WindowsPath(archiver)) + " /d " +
                           Quote(WindowsPath(s / "archiver/tree.kbp")));
  EXPECT_EQ(d.exitCode, 0) << d.out << d.err;
  WriteFile(s / "plain/start.exe", *ReadFile(stub));
  KbpResult plain = RunWindows(Quote(WindowsPath(s / "plain/start.exe")) + " " +
                               Quote(WindowsPath(s / "src/tree.kbp")));
  EXPECT_EQ(plain.exitCode, 0) << plain.out << plain.err;
  WriteFile(s / "sfx/tree.kbp", made);
  KbpResult e = RunWindows(Quote(WindowsPath(archiver)) + " /e " +
                           Quote(WindowsPath(s / "sfx/tree.kbp")));
  EXPECT_EQ(e.exitCode, 0) << e.out << e.err;
  RemoveTree(s / "sfx/tree.kbp");
  KbpResult sfx = RunWindows(Quote(WindowsPath(s / "sfx/tree.exe")));
  EXPECT_EQ(sfx.exitCode, 0) << sfx.out << sfx.err;
  KbpResult x = RunKbp({"x", s / "src/tree.kbp", "-C", s / "kbpx"});
  EXPECT_EQ(x.exitCode, 0) << x.err;

  for (const char* folder : {"archiver", "plain", "sfx", "kbpx"}) {
    SCOPED_TRACE(folder);
    const std::string out = s / folder;
    EXPECT_EQ(ReadFile(out + "/" + emoji), "emoji");
    EXPECT_EQ(ReadFile(out + "/" + thai + "/inner.txt"), "thai");
    for (const std::string& f : stamped) {
      struct stat st {};
      ASSERT_EQ(::stat((out + "/" + f).c_str(), &st), 0) << f;
      EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << f;
    }
    struct stat locked {};
    ASSERT_EQ(::stat((out + "/tree/locked.txt").c_str(), &locked), 0);
    EXPECT_EQ(locked.st_mode & 0222, 0u);
    ::chmod((out + "/tree/locked.txt").c_str(), 0644);
  }
}

// An archive written before the extension block existed comes out of the archiver's /d as it
// always did: the same tree, and no box but the end box.
TEST_F(KbpWine, TheArchiverExtractsAnArchiveFromBeforeTheBlockAsBefore) {
  Scratch s;
  const std::string fixture = std::string(KBP_TESTS_SOURCE_DIR) + "/fixtures/before_extension_block.kbp";
  WriteFile(s / "old/made.kbp", *ReadFile(fixture));
  KbpResult d = RunWindows(Quote(WindowsPath(archiver)) + " /d " +
                           Quote(WindowsPath(s / "old/made.kbp")));
  EXPECT_EQ(d.exitCode, 0) << d.out << d.err;
  EXPECT_TRUE(d.out.find("box:") != std::string::npos && d.out.find("box:") == d.out.rfind("box:"))
      << d.out;
  RemoveTree(s / "old/made.kbp");
  EXPECT_EQ(ListTree(s / "old"), (std::vector<std::string>{"old/", "old/a.txt", "old/docs/",
                                                           "old/docs/한글.txt", "old/empty/"}));
  EXPECT_EQ(ReadFile(s / "old/old/docs/한글.txt"), "내용");
}

TEST_F(KbpWine, KbpReadsWhatTheArchiverMade) {
  Scratch s;
  MakeSampleTree(s / "src/tree");
  KbpResult c =
      RunWindows(Quote(WindowsPath(archiver)) + " /c " + Quote(WindowsPath(s / "src/tree")));
  ASSERT_EQ(c.exitCode, 0) << c.out << c.err;
  ASSERT_TRUE(Exists(s / "src/tree.kbp"));
  WriteFile(s / "theirs.kbp", *ReadFile(s / "src/tree.kbp"));
  RemoveTree(s / "src/tree.kbp");

  KbpResult listed = RunKbp({"l", s / "theirs.kbp"});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  for (const char* shown : {"tree/사진/여름/바다.txt", "tree/빈 폴더", "tree/empty.txt"})
    EXPECT_NE(listed.out.find(shown), std::string::npos) << shown << "\n" << listed.out;
  EXPECT_EQ(RunKbp({"t", s / "theirs.kbp"}).exitCode, 0);
  KbpResult x = RunKbp({"x", s / "theirs.kbp", "-C", s / "out"});
  EXPECT_EQ(x.exitCode, 0) << x.err;
  EXPECT_EQ(ListTree(s / "out"), ListTree(s / "src"));
  EXPECT_EQ(ReadFile(s / "out/tree/사진/큰 파일.bin"), Pattern(350000, 3));

  // The same files stored by kbp a give the same blocks, byte for byte.
  ASSERT_EQ(RunKbp({"a", s / "ours.kbp", s / "src/tree"}).exitCode, 0);
  const auto theirs = Blocks(s / "theirs.kbp"), ours = Blocks(s / "ours.kbp");
  EXPECT_EQ(theirs.size(), 5u);
  EXPECT_TRUE(theirs == ours);
}

// Both programs gather a folder alike: names in NTFS's order whatever order the file system
// gives them in (here Linux's, under Wine), mixed-case, underscore and Korean names whose order
// differs from their bytes', subfolders, and a file large enough to be deflated in pieces.
TEST_F(KbpWine, KbpAndTheArchiverStoreAFolderAlike) {
  Scratch s;
  const std::string tree = s / "src/tree";
  MakeSampleTree(tree);
  for (const char* f : {"B.txt", "a.txt", "_under.txt", "Zeta/z.txt", "alpha/Y.txt",
                        "alpha/x.txt", "가나.txt", "한/b.txt", "한/A.txt"})
    WriteFile(tree + "/" + f, f);
  const std::string big = Pattern(static_cast<size_t>(kbp::kPiecedFileThreshold) + 300001, 7);
  WriteFile(tree + "/사진/Big.bin", big);

  KbpResult c = RunWindows(Quote(WindowsPath(archiver)) + " /c " + Quote(WindowsPath(tree)));
  ASSERT_EQ(c.exitCode, 0) << c.out << c.err;
  ASSERT_TRUE(Exists(s / "src/tree.kbp"));
  ASSERT_EQ(RunKbp({"a", s / "ours.kbp", tree}).exitCode, 0);

  const std::vector<std::string> theirs = IndexLines(s / "src/tree.kbp");
  EXPECT_EQ(theirs, IndexLines(s / "ours.kbp"));
  EXPECT_TRUE(Blocks(s / "src/tree.kbp") == Blocks(s / "ours.kbp"));
  // The order is the documented one, not the bytes' (looked at on the folder's own items).
  std::vector<std::string> top;
  for (const std::string& line : theirs) {
    const size_t from = line.find('|') + 1;
    const std::string caption = line.substr(from, line.find('|', from) - from);
    std::string shown;
    if (std::count(caption.begin(), caption.end(), '\\') != 1) continue;
    ASSERT_TRUE(posix::Cp949ToUtf8(caption.substr(5), &shown)) << line;
    top.push_back(shown);
  }
  EXPECT_EQ(top, (std::vector<std::string>{"a.txt", "B.txt", "Bob's notes.txt", "empty.txt",
                                           "_under.txt", "가나.txt", "a", "alpha", "Zeta",
                                           "빈 폴더", "사진", "한"}));
}

// Every level of `kbp a` writes blocks that the stub (which inflates through zlib, piece by
// piece) and the archiver's /d (libdeflate in one call for what fits, and a piece at a time by
// the piece map for the file in pieces) both extract: a file in pieces and the small files of
// the sample tree.
TEST_F(KbpWine, TheStubAndTheArchiverExtractEveryLevelOfKbpA) {
  Scratch s;
  MakeSampleTree(s / "src/tree");
  const std::string big = Pattern((4 << 20) + 777, 9);
  WriteFile(s / "src/tree/pieced.bin", big);
  const std::vector<std::string> expected = ListTree(s / "src");
  for (int level = 1; level <= 12; ++level) {
    SCOPED_TRACE(level);
    const std::string run = s / ("level" + std::to_string(level));
    const std::string flag =
        level <= 9 ? "-" + std::to_string(level) : "--level=" + std::to_string(level);
    MakeFolders(run);
    ASSERT_EQ(RunKbp({"a", "-q", flag, run + "/made.kbp", s / "src/tree"}).exitCode, 0);

    WriteFile(run + "/stub/start.exe", *ReadFile(stub));
    KbpResult plain = RunWindows(Quote(WindowsPath(run + "/stub/start.exe")) + " " +
                                 Quote(WindowsPath(run + "/made.kbp")));
    EXPECT_EQ(plain.exitCode, 0) << plain.out << plain.err;
    RemoveTree(run + "/stub/start.exe");

    WriteFile(run + "/archiver/made.kbp", *ReadFile(run + "/made.kbp"));
    KbpResult d = RunWindows(Quote(WindowsPath(archiver)) + " /d " +
                             Quote(WindowsPath(run + "/archiver/made.kbp")));
    EXPECT_EQ(d.exitCode, 0) << d.out << d.err;
    RemoveTree(run + "/archiver/made.kbp");

    for (const char* folder : {"/stub", "/archiver"}) {
      SCOPED_TRACE(folder);
      EXPECT_EQ(ListTree(run + folder), expected);
      EXPECT_EQ(ReadFile(run + folder + "/tree/pieced.bin"), big);
      EXPECT_EQ(ReadFile(run + folder + "/tree/사진/큰 파일.bin"), Pattern(350000, 3));
      EXPECT_EQ(ReadFile(run + folder + "/tree/사진/여름/바다.txt"), "파도 소리");
    }
    RemoveTree(run);
  }
}

}  // namespace
}  // namespace kbptest
