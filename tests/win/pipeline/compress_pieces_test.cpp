// Large files in compression runs without a window: their pieces are shared by the workers, and
// the archive is still the same for any number of workers, each block the one kbp::DeflateFile
// writes; cancel and a read that fails in the middle of such a file.
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "CompressRunFixture.h"
#include "MixedData.h"
#include "TestFiles.h"
#include "archive/ByteSink.h"
#include "archive/ByteSource.h"
#include "archive/FileDeflate.h"
#include "archive/PiecePlan.h"
#include "archiver/text/ErrorText.h"
#include "archiver/text/FormatByteSize.h"
#include "archiver/text/Messages.h"

namespace test {
namespace {

constexpr size_t kPiece = kbp::kPieceSize;
constexpr size_t kThreshold = static_cast<size_t>(kbp::kPiecedFileThreshold);

std::string MixedBytes(size_t size, uint64_t seed) {
  kbptest::Random r{seed};
  return kbptest::Mixed(size, r);
}

class StringSink : public kbp::ByteSink {
 public:
  bool Write(const void* data, size_t n) override {
    bytes.append(static_cast<const char*>(data), n);
    return true;
  }
  std::string bytes;
};

// The block the one-thread reference writes for these bytes, and its rate.
struct Reference {
  std::string block;
  float rate = 0;
};
Reference DeflateFileOf(const std::string& bytes) {
  kbp::MemorySource source(bytes.data(), bytes.size());
  StringSink sink;
  kbp::FileDeflateResult result;
  EXPECT_EQ(kbp::DeflateFile(source, static_cast<int64_t>(bytes.size()), sink, nullptr, &result),
            kbp::Error::None);
  return {sink.bytes, result.rate};
}

class CompressPiecesTest : public CompressRunTest {};

// A file of several pieces and a tail and one just at the threshold, among smaller files. A
// slow text file first lets the other workers take the large file ahead of the head (its
// pieces go to its spill first, then straight into the archive).
TEST_F(CompressPiecesTest, LargeFilesGiveTheSameArchiveForOneTwoAndFourWorkers) {
  struct File {
    std::string name;
    std::string bytes;
  };
  const std::vector<File> files = {
      {"p\\0-lead.txt", TextBytes(3 << 20, 71)},
      {"p\\1-large.dat", MixedBytes(17 * kPiece + 54321, 72)},
      {"p\\2-small.txt", TextBytes(5000, 73)},
      {"p\\3-threshold.dat", MixedBytes(kThreshold, 74)},
      {"p\\4-last.txt", "last"},
  };
  ASSERT_TRUE(kbp::PiecePlan(files[1].bytes.size()).Pieced());
  ASSERT_TRUE(kbp::PiecePlan(files[3].bytes.size()).Pieced());
  std::vector<CompressEntry> rows;
  std::vector<Reference> references;
  for (const File& f : files) {
    tree->File(f.name, f.bytes);
    rows.push_back(Row(f.name));
    references.push_back(DeflateFileOf(f.bytes));
  }

  std::string first;
  for (size_t workers : {1u, 2u, 4u}) {
    SCOPED_TRACE(workers);
    DeleteFileW(Wide(ArchivePath()).c_str());
    Outcome out = Compress(rows, workers);
    EXPECT_EQ(out.workers, workers);
    EXPECT_EQ(out.Boxes(), std::vector<std::string>{kBytesCompressDone});
    const std::string bytes = ReadFileBytes(ArchivePath());
    if (first.empty()) {
      first = bytes;
    } else {
      EXPECT_TRUE(bytes == first) << "the archive differs from the one-worker run";
    }
    ReadArchive archive = ReadArchiveFile(ArchivePath());
    ASSERT_TRUE(archive.ok) << archive.problem;
    ASSERT_EQ(archive.entries.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i].name);
      const ReadEntry& e = archive.entries[i];
      EXPECT_TRUE(e.content == files[i].bytes) << "inflated back: " << e.content.size() << " bytes";
      const std::string block = bytes.substr(std::stoull(e.offset), std::stoull(e.stored));
      EXPECT_TRUE(block == references[i].block) << "not the block kbp::DeflateFile writes";
      EXPECT_EQ(e.ratio, archiver::FormatRatio(references[i].rate));
      for (const RunEvent& ev : out.events) {
        if (ev.kind != RunEvent::RowText || ev.row != i) continue;
        if (ev.sub == archiver::kSubSize) {
          EXPECT_EQ(ev.text, "size / " + archiver::FormatByteSize(static_cast<double>(
                                             references[i].block.size())));
        } else if (ev.text != kBytesCompressing) {
          EXPECT_EQ(ev.text, kBytesCompressed + e.ratio);
        }
      }
    }
    std::vector<size_t> done = out.DoneRows();
    ASSERT_EQ(done.size(), files.size());
    for (size_t i = 0; i < done.size(); ++i) EXPECT_EQ(done[i], i);
    ASSERT_FALSE(out.gauges.empty());
    EXPECT_EQ(out.gauges.back(), 100);
    EXPECT_EQ(kbptest::ListTree(tree->Path("out\\")), std::vector<std::string>{"result.kbp"});
  }
}

// Cancel while the head row is a large file, after some of its pieces went into the archive:
// the run stops at the next piece and nothing of that block stays, on any number of workers.
TEST_F(CompressPiecesTest, CancelInTheMiddleOfALargeFileLeavesNothingOfItsBlock) {
  const std::string small = TextBytes(20000, 81);
  tree->File("c\\1-small.txt", small);
  tree->File("c\\2-large.dat", MixedBytes(20 * kPiece + 7, 82));
  tree->File("c\\3-last.txt", "last");
  const std::string smallBlock = DeflateBytes(small);
  // The gauge moves between 0 and 100 only while the large file is the head row.
  onGauge = [](CompressRun& run, int percent) {
    if (percent > 0 && percent < 100) run.Cancel();
  };
  for (size_t workers : {1u, 2u, 4u}) {
    SCOPED_TRACE(workers);
    Outcome out = Compress({Row("c\\1-small.txt"), Row("c\\2-large.dat"), Row("c\\3-last.txt")},
                           workers);
    // The count is the large file's stream so far (exactly: the test below).
    const std::vector<std::string> boxes = out.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(boxes[0].rfind(kBytesCancelled, 0), 0u) << boxes[0];
    EXPECT_GT(std::stoll(boxes[0].substr(std::strlen(kBytesCancelled))), 2) << "a piece or more";
    EXPECT_TRUE(ReadFileBytes(ArchivePath()) == smallBlock);
    EXPECT_EQ(out.DoneRows(), std::vector<size_t>{0});
    EXPECT_FALSE(out.Has(RunEvent::Close));
    EXPECT_EQ(out.events.back().kind, RunEvent::Ended);
    EXPECT_EQ(kbptest::ListTree(tree->Path("out\\")), std::vector<std::string>{"result.kbp"});
  }
}

// Where its first `n` bytes end in a zlib block: true when they end on a piece's boundary (the
// empty stored block 00 00 FF FF) and inflate to exactly `input`.
::testing::AssertionResult PrefixInflatesTo(const std::string& block, size_t n,
                                            const std::string& input) {
  if (n < 6 || n > block.size() || block.compare(n - 4, 4, std::string("\0\0\xff\xff", 4)) != 0)
    return ::testing::AssertionFailure() << n << " bytes end on no piece boundary";
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return ::testing::AssertionFailure() << "no inflater";
  std::string out(input.size() + 1, '\0');  // one more: output beyond the input shows
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
  z.avail_in = static_cast<uInt>(n);
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&z, Z_SYNC_FLUSH);
  const size_t produced = out.size() - z.avail_out;
  const uInt left = z.avail_in;
  inflateEnd(&z);
  if (rc != Z_OK || left != 0 || produced != input.size() ||
      out.compare(0, produced, input) != 0)
    return ::testing::AssertionFailure()
           << n << " bytes: rc " << rc << ", " << produced << " bytes out, " << left << " left";
  return ::testing::AssertionSuccess();
}

// Cancel while the head row is a large file: the box gives the bytes of the row's block as far
// as it was deflated, the header and the pieces appended in order (pieces 0 to 2 on one worker,
// which appends each piece before it reads the next; piece 3, deflated after the cancel, is
// not): the start of the block a run writes for the whole file, up to the end of piece 2.
TEST_F(CompressPiecesTest, CancelCountsTheLargeFilesStreamSoFar) {
  const std::string large = MixedBytes(20 * kPiece + 7, 84);
  const std::string path = tree->File("c\\large.dat", large);
  ASSERT_EQ(Compress({Row("c\\large.dat")}, 1).Boxes(),
            std::vector<std::string>{kBytesCompressDone});
  const ReadArchive whole = ReadArchiveFile(ArchivePath());
  ASSERT_TRUE(whole.ok) << whole.problem;
  ASSERT_EQ(whole.entries.size(), 1u);
  const std::string block =
      ReadFileBytes(ArchivePath()).substr(0, std::stoull(whole.entries[0].stored));

  const kbp::PiecePlan plan(static_cast<int64_t>(large.size()));
  readCheck = [&](const std::wstring&, int64_t position, size_t) -> DWORD {
    if (position == plan.Start(3)) running->Cancel();  // the read of piece 3
    return 0;
  };
  Outcome out = Compress({Row("c\\large.dat")}, 1);
  const std::vector<std::string> boxes = out.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_EQ(boxes[0].rfind(kBytesCancelled, 0), 0u) << boxes[0];
  const size_t count = std::stoull(boxes[0].substr(std::strlen(kBytesCancelled)));
  EXPECT_TRUE(PrefixInflatesTo(block, count, large.substr(0, 3 * kPiece)));
  EXPECT_EQ(ReadFileBytes(ArchivePath()), "");
}

// A read that fails in one piece of a large file (whichever worker reads it) makes the file one
// that could not be compressed: reported in its place, counted, no line and nothing of its block
// in the archive, which is byte for byte the one the other rows give alone.
TEST_F(CompressPiecesTest, AReadThatFailsInAPieceLeavesTheFileOut) {
  tree->File("r\\a.txt", TextBytes(200000, 91));
  const std::string large = tree->File("r\\large.dat", MixedBytes(17 * kPiece + 999, 92));
  tree->File("r\\b.txt", TextBytes(3000, 93));
  ASSERT_EQ(Compress({Row("r\\a.txt"), Row("r\\b.txt")}, 1).Boxes(),
            std::vector<std::string>{kBytesCompressDone});
  const std::string expected = ReadFileBytes(ArchivePath());

  // The byte at 5 MiB + 100 cannot be read, as when another program has locked it (Wine does
  // not stop reads of a range locked with LockFile, so the test goes through the read seam).
  const std::wstring largeSource = Wide(large);
  const int64_t badByte = 5 * static_cast<int64_t>(kPiece) + 100;
  readCheck = [&](const std::wstring& source, int64_t position, size_t size) -> DWORD {
    bool hit = source == largeSource && position <= badByte &&
               badByte < position + static_cast<int64_t>(size);
    return hit ? ERROR_LOCK_VIOLATION : 0;
  };
  for (size_t workers : {1u, 2u, 4u}) {
    SCOPED_TRACE(workers);
    DeleteFileW(Wide(ArchivePath()).c_str());
    Outcome out = Compress({Row("r\\a.txt"), Row("r\\large.dat"), Row("r\\b.txt")}, workers);
    std::vector<std::string> boxes = out.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], archiver::WithFullStop(
                            archiver::CannotReadText(large, ERROR_LOCK_VIOLATION)));
    EXPECT_EQ(boxes[1], archiver::CompressDoneText(1));
    EXPECT_TRUE(ReadFileBytes(ArchivePath()) == expected) << "the other rows differ";
    EXPECT_EQ(out.DoneRows(), (std::vector<size_t>{0, 2}));
    EXPECT_EQ(kbptest::ListTree(tree->Path("out\\")), std::vector<std::string>{"result.kbp"});
  }
}

}  // namespace
}  // namespace test
