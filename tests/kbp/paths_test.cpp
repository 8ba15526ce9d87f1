// What kbp does with the paths a user names. Its output (`kbp a ARCHIVE`, `kbp sfx -o`): a file
// is replaced whole, keeping its mode; a link is followed to the file it names; anything else
// there is refused and left exactly as it was. The archive it reads: only a file, refused at
// once otherwise.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "ArchiveBuilder.h"
#include "KbpTestSupport.h"
#include "StubImage.h"

namespace kbptest {
namespace {

// Makes a special node of the given kind in the scratch folder; false when this system does not
// let the test make it (devices need root).
bool MakeNode(const std::string& path, const std::string& kind) {
  if (kind == "folder") return ::mkdir(path.c_str(), 0755) == 0;
  if (kind == "fifo") return ::mkfifo(path.c_str(), 0600) == 0;
  if (kind == "device") return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  if (kind == "socket") {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof addr.sun_path) return false;
    path.copy(addr.sun_path, path.size());
    const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return made;
  }
  return false;
}

// The two commands that write an output, with `out` as that output.
std::vector<std::vector<std::string>> Writers(const Scratch& s, const std::string& out) {
  return {{"a", out, s / "in"}, {"sfx", s / "t.kbp", "--stub", s / "stub.dat", "-o", out}};
}

void MakeInputs(const Scratch& s) {
  WriteFile(s / "in/a.txt", "a");
  ArchiveBuilder a;
  a.File("f.txt", "f");
  WriteFile(s / "t.kbp", a.Build());
  WriteFile(s / "stub.dat", StubImage(4096));
}

TEST(KbpOutput, WhatIsNotAFileIsRefusedAndLeftAsItIs) {
  for (const char* kind : {"device", "fifo", "socket", "folder"}) {
    Scratch s;
    MakeInputs(s);
    const std::string out = s / "out";
    if (!MakeNode(out, kind)) {
      ADD_FAILURE() << "cannot make a " << kind << " in the scratch folder";
      continue;
    }
    struct stat before;
    ASSERT_EQ(::lstat(out.c_str(), &before), 0);
    for (const auto& args : Writers(s, out)) {
      SCOPED_TRACE(std::string(kind) + " as the output of kbp " + args[0]);
      KbpResult r = RunKbp(args);
      EXPECT_EQ(r.exitCode, 2) << r.err;
      EXPECT_NE(r.err.find("not a file: left as it is"), std::string::npos) << r.err;
      struct stat after;
      ASSERT_EQ(::lstat(out.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_rdev, before.st_rdev);
      EXPECT_FALSE(Exists(out + ".part"));
    }
  }
}

// A link (absolute, relative, to nowhere yet) names the file that is written; the link stays.
TEST(KbpOutput, ALinkIsFollowedToTheFileItNames) {
  for (const char* target : {"ABSOLUTE", "real/o.kbp", "real/new.kbp"}) {
    Scratch s;
    MakeInputs(s);
    WriteFile(s / "real/o.kbp", "old");
    const std::string named = std::string(target) == "ABSOLUTE" ? s / "real/o.kbp" : target;
    const std::string file = std::string(target) == "ABSOLUTE" ? s / "real/o.kbp" : s / target;
    ASSERT_EQ(::symlink(named.c_str(), (s / "link").c_str()), 0);
    for (const auto& args : Writers(s, s / "link")) {
      SCOPED_TRACE(std::string(target) + " through kbp " + args[0]);
      KbpResult r = RunKbp(args);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      struct stat st;
      ASSERT_EQ(::lstat((s / "link").c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      EXPECT_EQ(RunKbp({"t", file}).exitCode, 0);
      EXPECT_EQ(ListTree(s / "real").size(), std::string(target) == "real/new.kbp" ? 2u : 1u);
    }
  }
}

TEST(KbpOutput, AReplacedFileKeepsItsMode) {
  for (mode_t mode : {0640, 0600, 0755}) {
    Scratch s;
    MakeInputs(s);
    for (const auto& args : Writers(s, s / "o.kbp")) {
      SCOPED_TRACE(args[0] + " over mode " + std::to_string(mode));
      WriteFile(s / "o.kbp", "old");
      ASSERT_EQ(::chmod((s / "o.kbp").c_str(), mode), 0);
      KbpResult r = RunKbp(args);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      struct stat st;
      ASSERT_EQ(::stat((s / "o.kbp").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode);
      EXPECT_NE(ReadFile(s / "o.kbp"), "old");
    }
  }
}

// A FIFO would hold the run until someone writes to it; each is refused at once (a timeout
// stands guard so that a run that waits fails instead of hanging the tests).
TEST(KbpArchivePath, WhatIsNotAFileIsRefusedAtOnce) {
  for (const char* kind : {"fifo", "device", "socket", "folder"}) {
    Scratch s;
    MakeInputs(s);
    if (!MakeNode(s / "a.kbp", kind)) {
      ADD_FAILURE() << "cannot make a " << kind << " in the scratch folder";
      continue;
    }
    const std::string says = std::string(kind) == "folder" ? "is a folder, not an archive"
                                                           : "is not a file";
    for (const char* command : {"l", "t", "x", "sfx"}) {
      SCOPED_TRACE(std::string(kind) + " given to kbp " + command);
      std::vector<std::string> argv = {"/usr/bin/timeout", "20", KbpProgram(), command, s / "a.kbp"};
      if (std::string(command) == "x") argv.insert(argv.end(), {"-C", s / "out"});
      if (std::string(command) == "sfx") argv.insert(argv.end(), {"--stub", s / "stub.dat"});
      KbpResult r = RunProgram(argv, s.path());
      EXPECT_EQ(r.exitCode, 2) << r.err;
      EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
      EXPECT_FALSE(Exists(s / "out"));
    }
  }
}

}  // namespace
}  // namespace kbptest
