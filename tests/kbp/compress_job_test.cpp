// The compression job called directly, for what cannot be brought about from the command line
// at the right moment: rows that finish far ahead of the head with no memory to wait in, and
// files that are gone, or are no longer files, when their turn comes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ArchiveBuilder.h"
#include "CompressJob.h"
#include "KbpTestSupport.h"
#include "archive/ByteSource.h"
#include "archive/ExtensionBlock.h"
#include "archive/Format.h"
#include "archive/IndexReader.h"
#include "posix/Fd.h"

namespace kbptest {
namespace {

using kbptool::CompressLimits;
using kbptool::CompressResult;
using kbptool::GatheredEntry;

struct JobOutput {
  bool finished = false;
  int exitCode = 0;
  std::vector<std::string> lines;
  std::string body;
};

JobOutput Compress(const Scratch& s, const std::vector<GatheredEntry>& entries, unsigned workers,
                   const CompressLimits& limits) {
  const std::string path = s / ("out-" + std::to_string(workers) + ".bin");
  posix::Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  kbptool::Console console(true);
  CompressResult result;
  JobOutput out;
  out.finished =
      kbptool::RunCompressJob(entries, fd.get(), "t.kbp", s.path(), workers, console, &result,
                              limits);
  out.exitCode = console.exitCode();
  if (result.lines) out.lines = *result.lines;
  out.body = *ReadFile(path);
  EXPECT_EQ(static_cast<int64_t>(out.body.size()), result.bodySize);
  return out;
}

GatheredEntry FileEntry(const std::string& caption, const std::string& source) {
  struct stat st {};
  ::stat(source.c_str(), &st);
  return GatheredEntry{caption, source, false, static_cast<int64_t>(st.st_size)};
}

// With no memory for rows ahead of the head, every such row waits in a temporary file; the
// blocks still come out in row order, as one worker writes them.
TEST(KbpCompressJob, RowsAheadWaitInTemporaryFilesAndKeepTheirOrder) {
  Scratch s;
  std::vector<GatheredEntry> entries;
  WriteFile(s / "in/first", Pattern(3 << 20, 1));
  entries.push_back(FileEntry("first", s / "in/first"));
  for (int i = 0; i < 24; ++i) {
    const std::string name = "n" + std::to_string(i);
    WriteFile(s / ("in/" + name), Noise(150000 + 1000 * i, i));
    entries.push_back(FileEntry(name, s / ("in/" + name)));
  }
  CompressLimits none;
  none.heldBudget = 0;
  none.maxRowsAhead = 8;
  JobOutput one = Compress(s, entries, 1, none);
  JobOutput three = Compress(s, entries, 3, none);
  ASSERT_TRUE(one.finished && three.finished);
  EXPECT_EQ(one.lines.size(), entries.size());
  EXPECT_EQ(one.lines, three.lines);
  EXPECT_TRUE(one.body == three.body);
  // No temporary file is left beside the archive.
  EXPECT_EQ(ListTree(s.path()).size(), ListTree(s / "in").size() + 3);
}

// A file that is gone, or has become a pipe, when its turn comes is a failed row: no line and
// no bytes, the next block right behind the previous one, exit code 1. A folder that is gone
// keeps its line.
TEST(KbpCompressJob, AFileThatIsNoLongerAFileFailsItsRowOnly) {
  Scratch s;
  WriteFile(s / "in/a.txt", "aaaa");
  WriteFile(s / "in/b.txt", "bbbb");
  ASSERT_EQ(::mkfifo((s / "in/pipe").c_str(), 0600), 0);
  std::vector<GatheredEntry> entries = {
      FileEntry("a.txt", s / "in/a.txt"),
      GatheredEntry{"gone.txt", s / "in/gone.txt", false, 10},
      GatheredEntry{"pipe", s / "in/pipe", false, 0},
      GatheredEntry{"gone folder", s / "in/gone folder", true, 0},
      FileEntry("b.txt", s / "in/b.txt"),
  };
  for (unsigned workers : {1u, 2u}) {
    SCOPED_TRACE(workers);
    JobOutput out = Compress(s, entries, workers, CompressLimits{});
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(out.exitCode, 1);
    const std::string a = Deflate("aaaa"), b = Deflate("bbbb");
    // The two blocks back to back, then the extension block of the three lines.
    EXPECT_EQ(out.body.substr(0, a.size() + b.size()), a + b);
    kbp::MemorySource source(out.body.data(), out.body.size());
    kbp::IndexLocation where;
    ASSERT_EQ(kbp::LocateIndex(source, kbp::Layout::Plain, &where), kbp::Error::None);
    const uint64_t block = kbp::GetLE64(
        reinterpret_cast<const uint8_t*>(out.body.data()) + where.blockPos - 12);
    EXPECT_EQ(where.blockPos - kbp::kExtensionFooterSize - static_cast<int64_t>(block),
              static_cast<int64_t>(a.size() + b.size()));
    kbp::ExtensionTable table;
    EXPECT_EQ(table.Read(source, where, 3), kbp::ExtensionState::Present);
    ASSERT_EQ(out.lines.size(), 3u);
    EXPECT_EQ(out.lines[0].rfind("FILE|a.txt|0|4|" + std::to_string(a.size()) + "|", 0), 0u);
    EXPECT_EQ(out.lines[1], "DIRECTORY|gone folder|-|0|0|0");
    EXPECT_EQ(out.lines[2].rfind("FILE|b.txt|" + std::to_string(a.size()) + "|4|", 0), 0u);
  }
}

}  // namespace
}  // namespace kbptest
