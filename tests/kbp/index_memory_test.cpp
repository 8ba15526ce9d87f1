// An index of nine million folder lines (within the index bound), with a date for every ninth
// line in the extension block: listed, tested and extracted within 256 MB of memory, measured
// in a child of this test under that limit. Run with the optimised program (ctest's
// kbp_large_file): the sanitizers' own memory would not fit under the limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ArchiveBuilder.h"
#include "KbpTestSupport.h"
#include "archive/ExtensionBlock.h"

namespace kbptest {
namespace {

constexpr rlim_t kMemoryLimit = rlim_t(256) << 20;

struct Measured {
  int exitCode = -1;
  long peakKb = 0;
  std::string lastOutput;  // the end of what it printed
};

// Runs kbp in a child whose data may not pass the limit; its exit code and peak resident size.
Measured RunLimited(const std::vector<std::string>& args, const std::string& cwd) {
  const std::string program = KbpProgram();
  int output[2];
  if (::pipe(output) != 0) return Measured{};
  pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit limit{kMemoryLimit, kMemoryLimit};
    ::setrlimit(RLIMIT_DATA, &limit);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::dup2(output[1], 1);
    ::dup2(output[1], 2);
    ::close(output[0]);
    ::close(output[1]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  // The listing is read as it comes; only its end is kept.
  ::close(output[1]);
  Measured m;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(output[0], buffer, sizeof buffer)) > 0) {
    m.lastOutput.append(buffer, static_cast<size_t>(n));
    if (m.lastOutput.size() > 4096) m.lastOutput.erase(0, m.lastOutput.size() - 4096);
  }
  ::close(output[0]);
  int status = 0;
  rusage usage{};
  if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
    m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m.peakKb = usage.ru_maxrss;
  }
  return m;
}

TEST(KbpLargeFile, NineMillionIndexLinesStayWithin256MB) {
  if (!std::getenv("KBP_PROGRAM")) GTEST_SKIP() << "needs the optimised program (KBP_PROGRAM)";
  Scratch s;
  // Made in a child of its own, so that this process is small when it starts kbp: a child's
  // peak counts what it shares with its parent before it runs kbp.
  const pid_t maker = ::fork();
  if (maker == 0) {
    const uint32_t lines = 9000000;
    std::string text;
    text.reserve(size_t(lines) * 7);
    for (uint32_t i = 0; i < lines; ++i) text += "|a||||\n";  // a folder line: any kind but FILE
    kbp::ExtensionWriter dates;
    for (uint32_t i = 0; i < lines; i += 9) dates.AddTime(i, kbp::TimeFromUnix(1700000000, 0));
    const std::string index = IndexBlockOf(text);
    WriteFile(s / "many.kbp", ExtensionBlockOf(dates) + index + Trailer(index.size()));
    ::_exit(0);
  }
  int made = -1;
  ASSERT_EQ(::waitpid(maker, &made, 0), maker);
  ASSERT_TRUE(WIFEXITED(made) && WEXITSTATUS(made) == 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-q", "l", "many.kbp"}, {"-q", "l", "--json", "many.kbp"},
        {"-q", "t", "many.kbp"}, {"-q", "-j", "1", "x", "many.kbp", "-C", "out1"},
        {"-q", "-j", "4", "x", "many.kbp", "-C", "out4"}}) {
    std::string shown;
    for (const std::string& a : args) shown += " " + a;
    SCOPED_TRACE(shown);
    const auto start = std::chrono::steady_clock::now();
    Measured m = RunLimited(args, s.path());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("kbp%s: peak %ld kB (limit %ld kB), %.1f s\n", shown.c_str(), m.peakKb,
                long(kMemoryLimit >> 10), took.count());
    EXPECT_EQ(m.exitCode, 0) << m.lastOutput;
    EXPECT_LT(m.peakKb, long(kMemoryLimit >> 10));
    if (args[1] == "l" && args.size() == 3)
      EXPECT_NE(m.lastOutput.find("0 files, 9000000 folders"), std::string::npos) << m.lastOutput;
  }
  EXPECT_EQ(ListTree(s / "out1"), (std::vector<std::string>{"a/"}));
  EXPECT_EQ(ListTree(s / "out4"), (std::vector<std::string>{"a/"}));
}

}  // namespace
}  // namespace kbptest
