// Entries of one archive that meet on disk (a file twice, a file where a folder is to go, a
// folder where a file is to go): on any number of workers, kbp x ends as one worker going
// through the index in order ends, run after run.
#include <gtest/gtest.h>

#include "ArchiveBuilder.h"
#include "KbpTestSupport.h"

namespace kbptest {
namespace {

// The tree below `root` with every file's bytes (their size and a checksum), and the exit code.
std::string Outcome(const std::string& root, int exitCode) {
  std::string text = "exit " + std::to_string(exitCode) + "\n";
  for (const std::string& item : ListTree(root)) {
    text += item;
    if (item.back() != '/' && item.back() != '@') {
      const std::string bytes = ReadFile(root + "/" + item).value_or("");
      uint64_t h = 1469598103934665603ull;
      for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
      text += " " + std::to_string(bytes.size()) + " " + std::to_string(h);
    }
    text += "\n";
  }
  return text;
}

// In each pair the earlier entry is large (slow to inflate) and the later one small, so that a
// worker that does not wait finishes the later one first.
TEST(KbpConflicts, AnyWorkerCountEndsAsOneWorkerInIndexOrder) {
  Scratch s;
  const std::string big = Noise(6 << 20, 3);
  ArchiveBuilder a;
  a.File("same.txt", big).File("same.txt", "the later one");          // a later file replaces
  a.File("file", big).File("file\\below.txt", "below a file");         // reported
  a.File("dir\\inside", big).File("dir", "a file where a folder is");  // reported
  a.Folder("made").File("made", "a file where a folder line was");     // reported
  a.File("twice\\a.txt", big).Folder("twice").File("twice\\a.txt", "B");
  WriteFile(s / "t.kbp", a.Build());

  KbpResult one = RunKbp({"-j", "1", "x", s / "t.kbp", "-C", s / "one"});
  const std::string expected = Outcome(s / "one", one.exitCode);
  EXPECT_EQ(one.exitCode, 1) << one.err;
  EXPECT_EQ(ReadFile(s / "one/same.txt"), "the later one");
  EXPECT_EQ(ReadFile(s / "one/file"), big);
  EXPECT_EQ(ReadFile(s / "one/dir/inside"), big);
  EXPECT_EQ(ReadFile(s / "one/twice/a.txt"), "B");
  for (const char* named : {"file/below.txt", "dir:", "made:"})
    EXPECT_NE(one.err.find(named), std::string::npos) << named << "\n" << one.err;

  for (const char* workers : {"1", "2", "4"}) {
    for (int run = 0; run < 5; ++run) {
      SCOPED_TRACE(std::string(workers) + " workers, run " + std::to_string(run));
      const std::string out = s / ("out" + std::string(workers) + "-" + std::to_string(run));
      KbpResult r = RunKbp({"-j", workers, "x", s / "t.kbp", "-C", out});
      EXPECT_EQ(Outcome(out, r.exitCode), expected) << r.err;
    }
  }
}

}  // namespace
}  // namespace kbptest
