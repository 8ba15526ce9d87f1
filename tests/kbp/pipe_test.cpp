// "-" as the archive (written to a pipe, read from a pipe or a redirected file), and what
// `kbp x -O` and `kbp a -` do when standard output is a terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ArchiveBuilder.h"
#include "KbpTestSupport.h"

namespace kbptest {
namespace {

// A shell line run by bash with pipefail; $K is the program under test.
KbpResult Shell(const std::string& line, const std::string& cwd) {
  return RunProgram({"/bin/bash", "-c", "set -o pipefail; K=\"$0\"; " + line, KbpProgram()}, cwd);
}

TEST(KbpPipes, AnArchiveWrittenToAPipeIsTheArchiveWrittenToAFile) {
  Scratch s;
  WriteFile(s / "in/tree/big.bin", Noise(300000, 1));
  WriteFile(s / "in/tree/한글/노트.txt", "파도");
  WriteFile(s / "in/tree/sub/deep/x.txt", std::string(5000, 'x'));
  WriteFile(s / "in/tree/empty", "");
  MakeFolders(s / "in/tree/nothing");
  ASSERT_EQ(RunKbp({"a", "-q", s / "file.kbp", s / "in/tree"}).exitCode, 0);

  KbpResult piped = Shell("\"$K\" a -j 3 - in/tree | cat > piped.kbp", s.path());
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(ReadFile(s / "piped.kbp"), ReadFile(s / "file.kbp"));

  KbpResult through = Shell("\"$K\" a - in/tree | \"$K\" x - -C out", s.path());
  ASSERT_EQ(through.exitCode, 0) << through.err;
  EXPECT_EQ(ListTree(s / "out"), ListTree(s / "in"));
  EXPECT_EQ(ReadFile(s / "out/tree/big.bin"), ReadFile(s / "in/tree/big.bin"));

  // Redirected to a file, the archive does not take itself in.
  KbpResult redirected = Shell("\"$K\" a - in/tree > in/tree/self.kbp", s.path());
  ASSERT_EQ(redirected.exitCode, 0) << redirected.err;
  EXPECT_EQ(ReadFile(s / "in/tree/self.kbp"), ReadFile(s / "file.kbp"));
}

TEST(KbpPipes, AnArchiveIsReadFromAPipeOrARedirectedFile) {
  Scratch s;
  ArchiveBuilder a;
  a.Folder("docs").File("docs\\a.txt", "alpha").File("b.txt", "beta");
  WriteFile(s / "t.kbp", a.Build());
  const KbpResult direct = RunKbp({"l", s / "t.kbp"});
  ASSERT_EQ(direct.exitCode, 0);
  for (const char* line : {"cat t.kbp | \"$K\" l -", "\"$K\" l - < t.kbp"}) {
    SCOPED_TRACE(line);
    KbpResult listed = Shell(line, s.path());
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, direct.out);
  }
  // Spooled into $TMPDIR while it is read, and nothing of it left there.
  MakeFolders(s / "tmp");
  KbpResult spooled = Shell("cat t.kbp | TMPDIR=tmp \"$K\" l -", s.path());
  EXPECT_EQ(spooled.out, direct.out);
  EXPECT_EQ(ListTree(s / "tmp"), std::vector<std::string>{});
  KbpResult tested = Shell("cat t.kbp | \"$K\" t -", s.path());
  EXPECT_EQ(tested.exitCode, 0) << tested.err;
  EXPECT_EQ(tested.err, "kbp: -: 3 entries, all sound\n");
  KbpResult streamed = Shell("cat t.kbp | \"$K\" x -O - b.txt docs", s.path());
  EXPECT_EQ(streamed.exitCode, 0) << streamed.err;
  EXPECT_EQ(streamed.out, "alphabeta");

  // What is no archive is as fatal from a pipe as from a file.
  const std::string archive = a.Build();
  WriteFile(s / "cut.kbp", archive.substr(0, archive.size() - 3));
  KbpResult cut = Shell("cat cut.kbp | \"$K\" l -", s.path());
  EXPECT_EQ(cut.exitCode, 2);
  EXPECT_EQ(cut.out, "");
  EXPECT_NE(cut.err.find("kbp: -: "), std::string::npos) << cut.err;
}

// Runs kbp with standard output on a terminal of its own; what reached the terminal comes back
// in `out`.
KbpResult RunOnTerminal(const std::vector<std::string>& args, const std::string& cwd) {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("pty");
  const std::string errPath = cwd + "/terminal.err";
  std::vector<std::string> all{KbpProgram()};
  all.insert(all.end(), args.begin(), args.end());
  const pid_t pid = SpawnProgram(all, cwd, "", errPath, slave, master);
  ::close(slave);
  KbpResult r;
  // Read until the program has gone and the terminal has nothing more (EIO once closed).
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(master, buffer, sizeof buffer)) > 0) r.out.append(buffer, size_t(got));
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ::close(master);
  r.err = ReadFile(errPath).value_or("");
  return r;
}

TEST(KbpPipes, NoArchiveOrFileBytesOnATerminalUnlessForced) {
  Scratch s;
  ArchiveBuilder a;
  a.File("a.txt", "terminal text");
  WriteFile(s / "t.kbp", a.Build());
  WriteFile(s / "in/f.txt", "f");

  KbpResult refused = RunOnTerminal({"x", "-O", s / "t.kbp"}, s.path());
  EXPECT_EQ(refused.exitCode, 7);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("-f"), std::string::npos) << refused.err;
  KbpResult forced = RunOnTerminal({"x", "-O", "-f", s / "t.kbp"}, s.path());
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(forced.out, "terminal text");

  KbpResult notWritten = RunOnTerminal({"a", "-", s / "in"}, s.path());
  EXPECT_EQ(notWritten.exitCode, 7);
  EXPECT_EQ(notWritten.out, "");
  EXPECT_NE(notWritten.err.find("-f"), std::string::npos) << notWritten.err;
  KbpResult forcedArchive = RunOnTerminal({"a", "-f", "-", s / "in"}, s.path());
  EXPECT_EQ(forcedArchive.exitCode, 0) << forcedArchive.err;
  EXPECT_FALSE(forcedArchive.out.empty());
}

}  // namespace
}  // namespace kbptest
