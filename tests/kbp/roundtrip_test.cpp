// Archives made by `kbp a` and read back by `kbp l`, `kbp t` and `kbp x`: the trees that come
// back, the order and captions of the entries, and the bytes of the archive itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <zlib.h>
#include <unistd.h>

#include "ArchiveBuilder.h"
#include "KbpTestSupport.h"
#include "archive/ByteBuffer.h"
#include "archive/DecimalText.h"
#include "archive/EntryCodec.h"
#include "archive/Format.h"
#include "archive/IndexReader.h"

namespace kbptest {
namespace {

struct TreeCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // path, content
  std::vector<std::string> folders;                        // empty folders
};

// Each tree is archived, tested and extracted elsewhere; what comes back is the same tree.
TEST(KbpRoundTrip, TreesComeBackAsTheyWere) {
  const TreeCase cases[] = {
      {"Korean names", {{"사진/여름 바다.txt", "파도"}, {"문서.txt", "내용"}}, {}},
      {"empty files", {{"a/empty.txt", ""}, {"a/b/also empty", ""}}, {}},
      {"empty folders", {{"keep.txt", "k"}}, {"nothing", "deep/er/still"}},
      {"nesting and a multiple of the chunk",
       {{"x/y/z/w/v.bin", Pattern(102400 * 3, 7)},
        {"x/top.txt", "t"},
        {"x/y/mid.bin", Pattern(250001, 8)}},
       {}},
      {"names with spaces, quotes and dots",
       {{"Bob's notes.txt", "b"}, {".dotfile", "d"}, {"a b/c d.e f", "s"}},
       {}},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    for (const auto& [path, content] : c.files) WriteFile(s / ("in/tree/" + path), content);
    for (const std::string& f : c.folders) MakeFolders(s / ("in/tree/" + f));

    KbpResult made = RunKbp({"a", s / "t.kbp", s / "in/tree"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    KbpResult tested = RunKbp({"t", s / "t.kbp"});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    KbpResult extracted = RunKbp({"x", s / "t.kbp", "-C", s / "out"});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_EQ(ListTree(s / "out"), ListTree(s / "in"));
    for (const auto& [path, content] : c.files)
      EXPECT_EQ(ReadFile(s / ("out/tree/" + path)), content) << path;
  }
}

// The drop's order and captions: a folder's files, then its subfolders, then each subfolder's
// contents; names in NTFS's order within each pass (letters without case, so "B1" after "a2" and
// "_u" after the letters); the dropped folder has no line of its own;
// "Thumbs.db" and dot folders are passed over; each PATH's captions start at its own name.
TEST(KbpRoundTrip, EntriesFollowTheArchiversOrder) {
  Scratch s;
  for (const char* f : {"A/a2", "A/a1", "A/_u", "A/B1", "A/X/x1", "A/X/Y/y1", "A/Z/z1",
                        "A/Thumbs.db", "A/thumbs.db", "A/.git/config", "A/.profile",
                        "B/solo.txt"})
    WriteFile(s / f, f);
  MakeFolders(s / "A/X/Y");
  KbpResult r = RunKbp({"a", s / "t.kbp", s / "A", s / "B/solo.txt", s / "A/X/x1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> captions;
  for (const std::string& line : IndexLines(s / "t.kbp"))
    captions.push_back(line.substr(0, line.find('|', line.find('|') + 1)));
  EXPECT_EQ(captions, (std::vector<std::string>{
                          "FILE|A\\.profile", "FILE|A\\a1", "FILE|A\\a2", "FILE|A\\B1",
                          "FILE|A\\thumbs.db", "FILE|A\\_u",
                          "DIRECTORY|A\\X", "DIRECTORY|A\\Z", "FILE|A\\X\\x1", "DIRECTORY|A\\X\\Y",
                          "FILE|A\\X\\Y\\y1", "FILE|A\\Z\\z1", "FILE|solo.txt", "FILE|x1"}));
}

// Every block is the one the archiver writes for the same file (the core's level-9 block), and
// every line has the layout and numbers of the format.
TEST(KbpRoundTrip, BlocksAndLinesAreTheArchivers) {
  Scratch s;
  const std::string big = Pattern(1000000, 3), small = "small file";
  WriteFile(s / "d/big.bin", big);
  WriteFile(s / "d/small.txt", small);
  MakeFolders(s / "d/sub");
  ASSERT_EQ(RunKbp({"a", s / "t.kbp", s / "d"}).exitCode, 0);

  std::string expectedBody;
  std::vector<std::string> expectedLines;
  for (const auto& [caption, content] : {std::pair{"d\\big.bin", big}, {"d\\small.txt", small}}) {
    kbp::ByteBuffer block;
    ASSERT_EQ(kbp::DeflateAll(content.data(), content.size(), &block), kbp::Error::None);
    // The true ratio of the block to the file.
    const std::string ratio = kbp::RatioText(
        static_cast<float>((1.0 - double(block.size()) / double(content.size())) * 100.0));
    expectedLines.push_back(
        std::string("FILE|") + caption + "|" + std::to_string(expectedBody.size()) + "|" +
        std::to_string(content.size()) + "|" + std::to_string(block.size()) + "|" + ratio);
    expectedBody.append(reinterpret_cast<const char*>(block.data()), block.size());
  }
  expectedLines.push_back("DIRECTORY|d\\sub|-|0|0|0");
  EXPECT_EQ(IndexLines(s / "t.kbp"), expectedLines);
  const std::string archive = *ReadFile(s / "t.kbp");
  EXPECT_EQ(archive.substr(0, expectedBody.size()), expectedBody);
  EXPECT_EQ(archive.substr(archive.size() - 5), std::string(5, '\xFF'));
}

// One worker or several, the archive is the same, byte for byte (the rows that wait ahead of
// the head are looked at in compress_job_test).
TEST(KbpRoundTrip, AnyWorkerCountGivesTheSameArchive) {
  Scratch s;
  WriteFile(s / "in/0-first-and-large.bin", Pattern(4 << 20, 1));
  for (int i = 0; i < 3; ++i)
    WriteFile(s / ("in/" + std::to_string(i + 1) + "-noise.bin"), Noise(1 << 20, 10 + i));
  for (int i = 0; i < 40; ++i) WriteFile(s / ("in/small/" + std::to_string(i)), Pattern(5000, i));
  ASSERT_EQ(RunKbp({"a", "-j", "1", s / "one.kbp", s / "in"}).exitCode, 0);
  ASSERT_EQ(RunKbp({"a", "-j", "2", s / "two.kbp", s / "in"}).exitCode, 0);
  ASSERT_EQ(RunKbp({"-j", "4", "a", s / "four.kbp", s / "in"}).exitCode, 0);
  const std::string one = *ReadFile(s / "one.kbp");
  EXPECT_TRUE(one == *ReadFile(s / "two.kbp"));
  EXPECT_TRUE(one == *ReadFile(s / "four.kbp"));
  EXPECT_EQ(RunKbp({"t", s / "two.kbp"}).exitCode, 0);
}

// A file that has more to read than its size said when it was opened (a file of the kernel's:
// its size is 0, its text is not) is named as changed, and stored as the size read: the entry
// is whole and the index says its size.
TEST(KbpRoundTrip, AFileThatGrowsWhileReadIsNamedAndStoredAsRead) {
  Scratch s;
  const std::string growing = "/proc/self/stat";
  struct stat st;
  if (::stat(growing.c_str(), &st) != 0 || st.st_size != 0) GTEST_SKIP() << growing;
  KbpResult r = RunKbp({"a", s / "t.kbp", growing});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("/proc/self/stat: file changed as we read it: stored as read, 0 bytes"),
            std::string::npos)
      << r.err;
  ASSERT_EQ(IndexLines(s / "t.kbp").size(), 1u);
  EXPECT_NE(IndexLines(s / "t.kbp")[0].find("FILE|stat|0|0|"), std::string::npos)
      << IndexLines(s / "t.kbp")[0];
  EXPECT_EQ(RunKbp({"t", s / "t.kbp"}).exitCode, 0);
}

// Folders' dates and modes come back at every depth, in a tree deeper than the passes kbp x
// makes one a depth (past them the shallower folders are stamped in one pass).
TEST(KbpRoundTrip, FoldersOfEveryDepthGetTheirDatesAndModes) {
  Scratch s;
  const int kDepth = 100;
  std::string path = s / "in";
  std::vector<std::string> folders;
  for (int i = 0; i < kDepth; ++i) folders.push_back(path += "/d");
  WriteFile(path + "/f.txt", "deep");
  // Deepest first, so that making a folder does not change its parent's time afterwards.
  for (int i = kDepth - 1; i >= 0; --i) {
    const struct timespec times[2] = {{1000000000 + i, 0}, {1000000000 + i, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folders[i].c_str(), times, 0), 0);
    ASSERT_EQ(::chmod(folders[i].c_str(), i % 2 ? 0750 : 0705), 0);
  }
  ASSERT_EQ(RunKbp({"a", "-q", s / "t.kbp", s / "in"}).exitCode, 0);
  KbpResult r = RunKbp({"x", s / "t.kbp", "-C", s / "out"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string out = s / "out/in";
  for (int i = 0; i < kDepth; ++i) {
    out += "/d";
    struct stat st;
    ASSERT_EQ(::stat(out.c_str(), &st), 0) << i;
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000 + i) << i;
    EXPECT_EQ(st.st_mode & 07777, i % 2 ? 0750u : 0705u) << i;
  }
  EXPECT_EQ(ReadFile(out + "/f.txt"), "deep");
}

// A file past 4 GiB (made sparse) goes through create, list and extract with its full size.
// Slow under the sanitizers: ctest runs it with the optimised program (kbp.large_file).
TEST(KbpLargeFile, AFilePast4GiBRoundTrips) {
  Scratch s;
  const off_t size = (off_t(4) << 30) + 12345;
  MakeFolders(s / "in");
  WriteFile(s / "in/big.bin", "");
  ASSERT_EQ(::truncate((s / "in/big.bin").c_str(), size), 0);
  WriteFile(s / "in/after.txt", "after");
  ASSERT_EQ(RunKbp({"a", "-q", s / "big.kbp", s / "in/big.bin", s / "in/after.txt"}).exitCode, 0);
  KbpResult listed = RunKbp({"l", s / "big.kbp"});
  EXPECT_NE(listed.out.find(std::to_string(size)), std::string::npos) << listed.out;
  ASSERT_EQ(RunKbp({"x", "-q", s / "big.kbp", "-C", s / "out"}).exitCode, 0);
  struct stat st;
  ASSERT_EQ(::stat((s / "out/big.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size);
  EXPECT_EQ(ReadFile(s / "out/after.txt"), "after");
}

// The contents of tests/kbp/fixtures/before_libdeflate.kbp, made by `kbp a` when every block
// was written by zlib: a small generator that the script that made them also used.
struct OldTree {
  std::string words, noise;
  OldTree() {
    uint32_t x = 30;
    auto next = [&x] { return (x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu) >> 16; };
    const char* vocabulary[] = {"alpha", "beta", "gamma", "delta", "\xea\xb0\x80\xeb\x82\x98",
                                "zlib", "piece"};
    for (int i = 0; i < 20000; ++i) {
      if (i) words += ' ';
      words += vocabulary[next() % 7];
    }
    for (int i = 0; i < 1000; ++i) noise += static_cast<char>(next() & 0xFF);
  }
};

// Archives written before libdeflate wrote the blocks still list as they were (their ratio
// texts are kept as written) and extract byte for byte.
TEST(KbpRoundTrip, ArchiveWrittenBeforeLibdeflateListsAndExtracts) {
  Scratch s;
  const std::string fixture = std::string(KBP_TESTS_SOURCE_DIR) + "/fixtures/before_libdeflate.kbp";
  KbpResult listed = RunKbp({"l", fixture});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("file   -                              1000            1011    99.80 %  before/noise.bin"),
            std::string::npos)
      << listed.out;
  EXPECT_EQ(RunKbp({"t", fixture}).exitCode, 0);
  KbpResult x = RunKbp({"x", fixture, "-C", s / "out"});
  ASSERT_EQ(x.exitCode, 0) << x.err;
  EXPECT_EQ(ListTree(s / "out"),
            (std::vector<std::string>{"before/", "before/docs/", "before/docs/empty-folder/",
                                      "before/docs/empty.bin", "before/docs/hello.txt",
                                      "before/docs/words.txt", "before/noise.bin"}));
  const OldTree old;
  EXPECT_EQ(ReadFile(s / "out/before/docs/words.txt"), old.words);
  EXPECT_EQ(ReadFile(s / "out/before/noise.bin"), old.noise);
  EXPECT_EQ(ReadFile(s / "out/before/docs/hello.txt"), "hello");
  EXPECT_EQ(ReadFile(s / "out/before/docs/empty.bin"), "");
}

// `kbp a -1` to `-9` and `--level 1` to `12`: every level reads back through plain zlib, with
// libdeflate's header for it; the default is -9; the ratio is the block's true one.
TEST(KbpRoundTrip, LevelsFromOneToTwelve) {
  Scratch s;
  // A file in pieces (from 4 MiB on) and a small one.
  const std::string big = Pattern((4 << 20) + 4321, 5), hello = "hello";
  WriteFile(s / "in/big.bin", big);
  WriteFile(s / "in/hello.txt", hello);
  struct Case {
    std::vector<std::string> flags;
    uint8_t header;
  } cases[] = {{{"-1"}, 0x01},          {{"-4"}, 0x5E},          {{"-6"}, 0x9C},
               {{"-9"}, 0xDA},          {{}, 0xDA},              {{"--level", "12"}, 0xDA},
               {{"-3", "-7"}, 0x9C},    {{"--level=2"}, 0x5E}};
  std::string defaultArchive, nineArchive;
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& f : c.flags) shown += f + " ";
    SCOPED_TRACE(shown);
    std::vector<std::string> args = {"a", "-q"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    args.push_back(s / "t.kbp");
    args.push_back(s / "in");
    KbpResult made = RunKbp(args);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string archive = *ReadFile(s / "t.kbp");
    if (c.flags.empty()) defaultArchive = archive;
    if (c.flags == std::vector<std::string>{"-9"}) nineArchive = archive;
    for (const std::string& line : IndexLines(s / "t.kbp")) {
      kbp::IndexEntry e;
      ASSERT_EQ(kbp::ParseIndexLine(kbp::Span(line.data(), line.size()), &e), kbp::Error::None);
      if (e.kind != kbp::EntryKind::File) continue;
      const std::string block = archive.substr(size_t(e.offset), size_t(e.stored));
      ASSERT_GE(block.size(), 2u);
      EXPECT_EQ(uint8_t(block[0]), 0x78);
      EXPECT_EQ(uint8_t(block[1]), c.header);
      std::string out(size_t(e.size), '\0');
      uLongf n = out.size();
      // Plain zlib checks the Adler-32.
      ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                           reinterpret_cast<const Bytef*>(block.data()), block.size()),
                Z_OK);
      EXPECT_EQ(out, e.size == int64_t(big.size()) ? big : hello);
      if (e.size == 5) EXPECT_EQ(line.substr(line.rfind('|') + 1), "-220.00 %");
    }
    KbpResult x = RunKbp({"x", s / "t.kbp", "-C", s / "out"});
    ASSERT_EQ(x.exitCode, 0) << x.err;
    EXPECT_EQ(ReadFile(s / "out/in/big.bin"), big);
    RemoveTree(s / "out");
  }
  EXPECT_EQ(defaultArchive, nineArchive);
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--level", "13"}, {"--level", "0"}, {"-3", "--level", "5"}}) {
    std::vector<std::string> args = {"a"};
    args.insert(args.end(), wrong.begin(), wrong.end());
    args.push_back(s / "w.kbp");
    args.push_back(s / "in");
    EXPECT_EQ(RunKbp(args).exitCode, 7) << wrong[0] << " " << wrong[1];
  }
}

}  // namespace
}  // namespace kbptest

namespace kbptest {
namespace {

struct timespec MTime(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mtim;
}

void SetMTime(const std::string& path, time_t seconds, long nanoseconds) {
  struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// What a user of kbp keeps: dates to 100 ns (files, folders, links), modes, links, and names
// the index cannot hold (emoji, Thai, ':').
TEST(KbpRoundTrip, DatesModesLinksAndEveryNameComeBack) {
  Scratch s;
  const std::string emoji = "in/\xF0\x9F\x98\x80 smile.txt";
  const std::string thai = "in/\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5";
  WriteFile(s / "in/run.sh", "#!/bin/sh\n");
  WriteFile(s / "in/locked.txt", "l");
  WriteFile(s / "in/a:b.txt", "c");
  WriteFile(s / emoji, "e");
  WriteFile(s / (thai + "/inside.txt"), "t");
  MakeFolders(s / "in/ro");
  ASSERT_EQ(::symlink("run.sh", (s / "in/link").c_str()), 0);
  ASSERT_EQ(::chmod((s / "in/run.sh").c_str(), 0750), 0);
  ASSERT_EQ(::chmod((s / "in/locked.txt").c_str(), 0444), 0);
  const std::vector<std::string> stamped = {"in/run.sh", "in/locked.txt", "in/a:b.txt", emoji,
                                            thai + "/inside.txt", thai, "in/ro", "in/link"};
  for (size_t i = 0; i < stamped.size(); ++i)
    SetMTime(s / stamped[i], 1000000000 + time_t(i) * 86400, long(i) * 100 + 1200);
  ASSERT_EQ(::chmod((s / "in/ro").c_str(), 0555), 0);

  KbpResult made = RunKbp({"a", s / "t.kbp", s / "in"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(RunKbp({"t", s / "t.kbp"}).exitCode, 0);
  KbpResult x = RunKbp({"x", s / "t.kbp", "-C", s / "out"});
  ASSERT_EQ(x.exitCode, 0) << x.err;
  EXPECT_EQ(ListTree(s / "out/in"), ListTree(s / "in"));
  for (const std::string& path : stamped) {
    SCOPED_TRACE(path);
    const struct timespec in = MTime(s / path), out = MTime(s / ("out/" + path));
    EXPECT_EQ(out.tv_sec, in.tv_sec);
    EXPECT_EQ(out.tv_nsec, in.tv_nsec);  // 100-ns units: the set times are whole units
    struct stat a {}, b {};
    ASSERT_EQ(::lstat((s / path).c_str(), &a), 0);
    ASSERT_EQ(::lstat((s / ("out/" + path)).c_str(), &b), 0);
    if (!S_ISLNK(a.st_mode)) EXPECT_EQ(b.st_mode & 07777, a.st_mode & 07777);
  }
  EXPECT_EQ(ReadFile(s / ("out/" + emoji)), "e");
  ::chmod((s / "out/in/ro").c_str(), 0755);  // so that the scratch folder can go
  ::chmod((s / "in/ro").c_str(), 0755);

  // kbp l gives the dates, in UTC.
  KbpResult listed = RunKbp({"l", "--json", s / "t.kbp"});
  EXPECT_NE(listed.out.find("\"kind\":\"file\",\"date\":\"2001-09-09T01:46:40Z\""),
            std::string::npos)
      << listed.out;
}

// An archive that kbp wrote before the extension block existed: the same tree, no dates, no
// warning.
TEST(KbpRoundTrip, AnArchiveWithoutTheBlockExtractsAsBefore) {
  Scratch s;
  const std::string fixture = std::string(KBP_TESTS_SOURCE_DIR) + "/fixtures/before_extension_block.kbp";
  KbpResult x = RunKbp({"x", fixture, "-C", s / "out"});
  ASSERT_EQ(x.exitCode, 0) << x.err;
  EXPECT_EQ(x.err, "");
  EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{"old/", "old/a.txt", "old/docs/",
                                                           "old/docs/한글.txt", "old/empty/"}));
  EXPECT_EQ(ReadFile(s / "out/old/docs/한글.txt"), "내용");
  KbpResult listed = RunKbp({"l", "--json", fixture});
  EXPECT_EQ(listed.out.find("\"date\""), std::string::npos) << listed.out;
}

// A block that is damaged is said once; the entries still come out, under their index names.
TEST(KbpRoundTrip, ADamagedBlockIsIgnoredWithAWarning) {
  Scratch s;
  WriteFile(s / "in/\xF0\x9F\x98\x80.txt", "e");
  ASSERT_EQ(RunKbp({"a", s / "t.kbp", s / "in"}).exitCode, 0);
  std::string bytes = *ReadFile(s / "t.kbp");
  // The CRC-32 of the block: the last 4 bytes in front of the index block.
  const uint64_t indexLength = kbp::GetLE64(reinterpret_cast<const uint8_t*>(bytes.data()) +
                                            bytes.size() - 13);
  bytes[bytes.size() - 13 - indexLength - 1] ^= 0x5A;
  WriteFile(s / "bad.kbp", bytes);
  KbpResult x = RunKbp({"x", s / "bad.kbp", "-C", s / "out"});
  EXPECT_EQ(x.exitCode, 1);
  EXPECT_NE(x.err.find("extension block is damaged"), std::string::npos) << x.err;
  EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{"in/", "in/_.txt"}));
}

}  // namespace
}  // namespace kbptest
