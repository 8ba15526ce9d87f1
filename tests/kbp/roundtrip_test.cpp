// Archives made by `kbp a` and read back by `kbp l`, `kbp t` and `kbp x`: the trees that come
// back, the order and captions of the entries, and the bytes of the archive itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ArchiveBuilder.h"
#include "KbpTestSupport.h"
#include "archive/ByteBuffer.h"
#include "archive/DecimalText.h"
#include "archive/EntryCodec.h"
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
// contents; names in byte order within each pass; the dropped folder has no line of its own;
// "Thumbs.db" and dot folders are passed over; each PATH's captions start at its own name.
TEST(KbpRoundTrip, EntriesFollowTheArchiversOrder) {
  Scratch s;
  for (const char* f : {"A/a2", "A/a1", "A/X/x1", "A/X/Y/y1", "A/Z/z1", "A/Thumbs.db",
                        "A/thumbs.db", "A/.git/config", "A/.profile", "B/solo.txt"})
    WriteFile(s / f, f);
  MakeFolders(s / "A/X/Y");
  KbpResult r = RunKbp({"a", s / "t.kbp", s / "A", s / "B/solo.txt", s / "A/X/x1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> captions;
  for (const std::string& line : IndexLines(s / "t.kbp"))
    captions.push_back(line.substr(0, line.find('|', line.find('|') + 1)));
  EXPECT_EQ(captions, (std::vector<std::string>{
                          "FILE|A\\.profile", "FILE|A\\a1", "FILE|A\\a2", "FILE|A\\thumbs.db",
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

}  // namespace
}  // namespace kbptest
