// Ctrl-C and SIGTERM in the middle of a large entry: exit code 130, the temporary file gone,
// and nothing under the entry's name; the same for an archive being written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ArchiveBuilder.h"
#include "KbpTestSupport.h"

namespace kbptest {
namespace {

// Waits until `path` exists and holds at least `bytes` (links not followed).
bool WaitForFile(const std::string& path, off_t bytes) {
  for (int i = 0; i < 3000; ++i) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && st.st_size >= bytes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(KbpInterrupt, AnExtractionStoppedMidEntryLeavesNoFile) {
  Scratch s;
  ArchiveBuilder a;
  // Noise, which is written out rather than skipped as a hole, so that the file grows.
  a.File("small.txt", "whole").File("big.bin", Noise(64 << 20, 5));
  WriteFile(s / "t.kbp", a.Build());
  WriteFile(s / "out/big.bin", "the file that was there");
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    RunningKbp run({"x", "-j", "1", s / "t.kbp", "-C", s / "out"}, s.path());
    ASSERT_TRUE(WaitForFile(s / "out/big.bin.part", 1 << 20));
    run.Signal(signal);
    KbpResult r = run.Wait();
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{"big.bin", "small.txt"}));
    EXPECT_EQ(ReadFile(s / "out/big.bin"), "the file that was there");
  }
}

TEST(KbpInterrupt, ACreationStoppedLeavesNoArchive) {
  Scratch s;
  WriteFile(s / "in/noise.bin", Noise(48 << 20, 6));
  RunningKbp run({"a", s / "t.kbp", s / "in"}, s.path());
  ASSERT_TRUE(WaitForFile(s / "t.kbp.part", 1 << 20));
  run.Signal(SIGINT);
  KbpResult r = run.Wait();
  EXPECT_EQ(r.exitCode, 130) << r.err;
  EXPECT_EQ(ListTree(s.path()), (std::vector<std::string>{"in/", "in/noise.bin"}));
}

}  // namespace
}  // namespace kbptest
