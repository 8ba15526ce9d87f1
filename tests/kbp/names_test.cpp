// Names when creating: a name that has no exact code page 949 form, or that Windows cannot hold,
// is left out with a warning that names it (a folder with everything below it), the rest is
// stored and the run ends with exit code 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "KbpTestSupport.h"

namespace kbptest {
namespace {

TEST(KbpNames, NamesWindowsCannotHoldAreLeftOut) {
  const char* const refused[] = {
      "back\\slash",
      "co:lon",
      "st*ar",
      "que?ry",
      "quo\"te",
      "le<ss",
      "gre>ater",
      "ba|r",
      "tab\there",
      "bell\x07",
      "line\nkbp: forged",
      "escape\x1B[31m",
      "dot.",
      "space ",
      "CON",
      "nul.txt",
      "Com1",
      "LPT9.log",
      "emoji \xF0\x9F\x98\x80",
      "won \xE2\x82\xA9",
      "broken bar \xC2\xA6",
      "thai \xE0\xB8\x81",
  };
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    Scratch s;
    WriteFile(s / "in/ok.txt", "ok");
    WriteFile(s / (std::string("in/") + name), "bad");
    KbpResult r = RunKbp({"a", s / "t.kbp", s / "in"});
    EXPECT_EQ(r.exitCode, 1);
    // Named on one line of its own, its control characters shown as \xNN.
    std::string shown;
    for (const char* p = name; *p; ++p) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(*p));
      shown += static_cast<unsigned char>(*p) < 0x20 ? std::string(hex) : std::string(1, *p);
    }
    EXPECT_NE(r.err.find(shown), std::string::npos) << r.err;
    EXPECT_EQ(r.err.compare(0, 5, "kbp: "), 0) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    KbpResult listed = RunKbp({"l", "--json", s / "t.kbp"});
    EXPECT_NE(listed.out.find("\"path\":\"in/ok.txt\""), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\"files\":1,"), std::string::npos) << listed.out;
  }
}

TEST(KbpNames, AFolderLeftOutTakesItsContentsAlong) {
  Scratch s;
  WriteFile(s / "in/aux/inside.txt", "i");
  WriteFile(s / "in/fine/한글.txt", "k");
  KbpResult r = RunKbp({"a", s / "t.kbp", s / "in"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("in/aux"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("inside.txt"), std::string::npos) << r.err;
  ASSERT_EQ(RunKbp({"x", s / "t.kbp", "-C", s / "out"}).exitCode, 0);
  EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{"in/", "in/fine/", "in/fine/한글.txt"}));
}

// Neither a file nor a folder: a pipe, a link to nowhere, a PATH that names nothing.
TEST(KbpNames, WhatIsNeitherFileNorFolderIsLeftOut) {
  Scratch s;
  WriteFile(s / "in/ok.txt", "ok");
  ASSERT_EQ(::mkfifo((s / "in/pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("nowhere", (s / "in/dangling").c_str()), 0);
  KbpResult r = RunKbp({"a", s / "t.kbp", s / "in", s / "missing"});
  EXPECT_EQ(r.exitCode, 1);
  for (const char* named : {"in/pipe", "in/dangling", "missing"})
    EXPECT_NE(r.err.find(named), std::string::npos) << named << "\n" << r.err;
  KbpResult listed = RunKbp({"l", "--json", s / "t.kbp"});
  EXPECT_NE(listed.out.find("\"files\":1,\"folders\":0"), std::string::npos) << listed.out;
}

// With -L links are followed as the archiver follows them; a link back into the folders being
// searched is listed but not searched again.
TEST(KbpNames, LinksAreFollowedWithDashLWithoutGoingRound) {
  Scratch s;
  WriteFile(s / "in/sub/f.txt", "f");
  WriteFile(s / "elsewhere.txt", "e");
  ASSERT_EQ(::symlink((s / "elsewhere.txt").c_str(), (s / "in/link.txt").c_str()), 0);
  ASSERT_EQ(::symlink("..", (s / "in/sub/up").c_str()), 0);
  KbpResult r = RunKbp({"a", "-L", s / "t.kbp", s / "in"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(RunKbp({"x", s / "t.kbp", "-C", s / "out"}).exitCode, 0);
  EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{"in/", "in/link.txt", "in/sub/",
                                                           "in/sub/f.txt", "in/sub/up/"}));
  EXPECT_EQ(ReadFile(s / "out/in/link.txt"), "e");
}

// Without -L no link is followed, neither one met in the walk nor a PATH that is one: each is
// left out with a warning, and nothing it names is stored.
TEST(KbpNames, LinksAreLeftOutWithoutDashL) {
  Scratch s;
  WriteFile(s / "in/f.txt", "f");
  WriteFile(s / "elsewhere/secret.txt", "s");
  ASSERT_EQ(::symlink((s / "elsewhere").c_str(), (s / "in/folder-link").c_str()), 0);
  ASSERT_EQ(::symlink((s / "elsewhere/secret.txt").c_str(), (s / "in/file-link").c_str()), 0);
  ASSERT_EQ(::symlink((s / "elsewhere").c_str(), (s / "given-link").c_str()), 0);
  KbpResult r = RunKbp({"a", s / "t.kbp", s / "in", s / "given-link"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  for (const char* named : {"in/folder-link: left out: a symbolic link",
                            "in/file-link: left out: a symbolic link",
                            "given-link: left out: a symbolic link"})
    EXPECT_NE(r.err.find(named), std::string::npos) << named << "\n" << r.err;
  ASSERT_EQ(RunKbp({"x", s / "t.kbp", "-C", s / "out"}).exitCode, 0);
  EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{"in/", "in/f.txt"}));
}

// --one-file-system lists a folder of another file system (here one the kernel provides, reached
// through a link with -L) but does not search it.
TEST(KbpNames, OneFileSystemStopsAtAnotherFileSystem) {
  Scratch s;
  const std::string other = "/proc/self/fdinfo";
  struct stat here, there;
  ASSERT_EQ(::stat(s.path().c_str(), &here), 0);
  if (::stat(other.c_str(), &there) != 0 || there.st_dev == here.st_dev)
    GTEST_SKIP() << other << " is not on another file system here";
  WriteFile(s / "in/f.txt", "f");
  ASSERT_EQ(::symlink(other.c_str(), (s / "in/proc").c_str()), 0);
  KbpResult r = RunKbp({"a", "-L", "--one-file-system", s / "t.kbp", s / "in"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(RunKbp({"x", s / "t.kbp", "-C", s / "out"}).exitCode, 0);
  EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{"in/", "in/f.txt", "in/proc/"}));
  // Without it the folder's contents are stored.
  ASSERT_EQ(RunKbp({"a", "-L", s / "t2.kbp", s / "in"}).exitCode, 0);
  EXPECT_GT(IndexLines(s / "t2.kbp").size(), 3u);
}

// Each caption is stored once: the same PATH twice, two PATHs that give the same caption, and a
// file and a folder of one caption. What comes later is named and left out; a folder repeated
// by a folder adds what is new below it.
TEST(KbpNames, EachCaptionIsStoredOnce) {
  Scratch s;
  WriteFile(s / "one/a.txt", "first");
  WriteFile(s / "two/one/a.txt", "second");
  WriteFile(s / "two/one/b.txt", "only here");
  WriteFile(s / "three/one", "a file named like the folder");
  KbpResult r = RunKbp({"a", s / "t.kbp", s / "one", s / "one", s / "two/one", s / "three/one"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  for (const char* named : {"one: left out: given twice",
                            "two/one/a.txt: left out: an earlier file is stored as one/a.txt",
                            "three/one: left out: an earlier folder is stored as one"})
    EXPECT_NE(r.err.find(named), std::string::npos) << named << "\n" << r.err;
  EXPECT_EQ(IndexLines(s / "t.kbp").size(), 2u);
  ASSERT_EQ(RunKbp({"x", s / "t.kbp", "-C", s / "out"}).exitCode, 0);
  EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{"one/", "one/a.txt", "one/b.txt"}));
  EXPECT_EQ(ReadFile(s / "out/one/a.txt"), "first");
}

}  // namespace
}  // namespace kbptest
