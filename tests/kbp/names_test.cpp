// Names when creating: a name that has no exact code page 949 form, or that Windows cannot hold,
// is stored under a substitute in the index and its real name in the extension block, so that
// kbp x writes the real name where Linux can hold it; links are stored as links unless -L.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "KbpTestSupport.h"

namespace kbptest {
namespace {

TEST(KbpNames, NamesTheIndexCannotHoldAreStoredUnderSubstitutes) {
  struct Case {
    const char* name;
    const char* substitute;  // the index's name, in UTF-8
    bool linuxHoldsIt;       // kbp x writes the real name, or else the substitute
  };
  const Case cases[] = {
      {"back\\slash", "back_slash", true},
      {"co:lon", "co_lon", true},
      {"st*ar", "st_ar", true},
      {"que?ry", "que_ry", true},
      {"quo\"te", "quo_te", true},
      {"le<ss", "le_ss", true},
      {"gre>ater", "gre_ater", true},
      {"ba|r", "ba_r", true},
      {"tab\there", "tab_here", false},
      {"line\nkbp: forged", "line_kbp_ forged", false},
      {"dot.", "dot_", true},
      {"space ", "space_", true},
      {"CON", "_CON", true},
      {"nul.txt", "_nul.txt", true},
      {"emoji \xF0\x9F\x98\x80", "emoji _", true},
      {"won \xE2\x82\xA9", "won _", true},
      {"broken bar \xC2\xA6", "broken bar _", true},
      {"thai \xE0\xB8\x81", "thai _", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    WriteFile(s / "in/ok.txt", "ok");
    WriteFile(s / (std::string("in/") + c.name), "real");
    KbpResult r = RunKbp({"a", s / "t.kbp", s / "in"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // What a reader of the index alone sees: the substitute.
    bool found = false;
    for (const std::string& line : IndexLines(s / "t.kbp"))
      found = found || line.find(std::string("|in\\") + c.substitute + "|") != std::string::npos;
    EXPECT_TRUE(found) << c.substitute;
    KbpResult x = RunKbp({"x", s / "t.kbp", "-C", s / "out"});
    ASSERT_EQ(x.exitCode, 0) << x.err;
    const std::string written = c.linuxHoldsIt ? c.name : c.substitute;
    EXPECT_EQ(ReadFile(s / ("out/in/" + written)), "real");
    EXPECT_EQ(ListTree(s / "out").size(), 3u);
  }
}

// Two names that become the same substitute, and one that is that substitute already.
TEST(KbpNames, SubstitutesThatMeetGetCounters) {
  Scratch s;
  WriteFile(s / "in/\xF0\x9F\x98\x80.txt", "1");
  WriteFile(s / "in/\xF0\x9F\x98\x81.txt", "2");
  WriteFile(s / "in/_.txt", "3");
  ASSERT_EQ(RunKbp({"a", s / "t.kbp", s / "in"}).exitCode, 0);
  const std::vector<std::string> lines = IndexLines(s / "t.kbp");
  std::vector<std::string> paths;
  for (const std::string& line : lines) paths.push_back(line.substr(5, line.find('|', 5) - 5));
  EXPECT_EQ(paths, (std::vector<std::string>{"in\\_.txt", "in\\_ (2).txt", "in\\_ (3).txt"}));
  ASSERT_EQ(RunKbp({"x", s / "t.kbp", "-C", s / "out"}).exitCode, 0);
  EXPECT_EQ(ReadFile(s / "out/in/\xF0\x9F\x98\x80.txt"), "1");
  EXPECT_EQ(ReadFile(s / "out/in/\xF0\x9F\x98\x81.txt"), "2");
  EXPECT_EQ(ReadFile(s / "out/in/_.txt"), "3");
}

TEST(KbpNames, AFolderUnderASubstituteTakesItsContentsAlong) {
  Scratch s;
  WriteFile(s / "in/aux/inside.txt", "i");
  WriteFile(s / "in/fine/한글.txt", "k");
  KbpResult r = RunKbp({"a", s / "t.kbp", s / "in"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = IndexLines(s / "t.kbp");
  bool found = false;
  for (const std::string& line : lines) found = found || line.find("|in\\_aux\\inside.txt|") != std::string::npos;
  EXPECT_TRUE(found);
  ASSERT_EQ(RunKbp({"x", s / "t.kbp", "-C", s / "out"}).exitCode, 0);
  EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{"in/", "in/aux/", "in/aux/inside.txt",
                                                           "in/fine/", "in/fine/한글.txt"}));
}

// Neither a file, a folder nor a link: a pipe, a PATH that names nothing.
TEST(KbpNames, WhatIsNeitherFileNorFolderIsLeftOut) {
  Scratch s;
  WriteFile(s / "in/ok.txt", "ok");
  ASSERT_EQ(::mkfifo((s / "in/pipe").c_str(), 0600), 0);
  KbpResult r = RunKbp({"a", s / "t.kbp", s / "in", s / "missing"});
  EXPECT_EQ(r.exitCode, 1);
  for (const char* named : {"in/pipe", "missing"})
    EXPECT_NE(r.err.find(named), std::string::npos) << named << "\n" << r.err;
  KbpResult listed = RunKbp({"l", "--json", s / "t.kbp"});
  EXPECT_NE(listed.out.find("\"files\":1,\"folders\":0"), std::string::npos) << listed.out;
}

// Links are stored as links, as tar stores them: to a file, to a folder, to nowhere; kbp x
// makes them again after every file, and the small file a reader without links writes holds
// the target.
TEST(KbpNames, LinksAreStoredAsLinks) {
  Scratch s;
  WriteFile(s / "in/sub/f.txt", "f");
  ASSERT_EQ(::symlink("sub/f.txt", (s / "in/to file").c_str()), 0);
  ASSERT_EQ(::symlink("sub", (s / "in/to folder").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (s / "in/dangling").c_str()), 0);
  ASSERT_EQ(::symlink("/etc", (s / "in/sub/absolute").c_str()), 0);
  KbpResult r = RunKbp({"a", s / "t.kbp", s / "in"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  KbpResult listed = RunKbp({"l", "--json", s / "t.kbp"});
  EXPECT_NE(listed.out.find("\"kind\":\"link\""), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\"target\":\"sub/f.txt\""), std::string::npos) << listed.out;
  KbpResult x = RunKbp({"x", s / "t.kbp", "-C", s / "out"});
  ASSERT_EQ(x.exitCode, 0) << x.err;
  EXPECT_EQ(ListTree(s / "out/in"), ListTree(s / "in"));
  char target[64] = {};
  ASSERT_GT(::readlink((s / "out/in/to folder").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "sub");
  ASSERT_GT(::readlink((s / "out/in/sub/absolute").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "/etc");
}

// With -L links are followed as the archiver follows them; a link back into the folders being
// searched is listed but not searched again.
TEST(KbpNames, WithLLinksAreFollowedWithoutGoingRound) {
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
  // Without it the folder's contents are stored (the kernel's files, whose size says 0, are
  // named as changed while read).
  const int code = RunKbp({"a", "-L", s / "t2.kbp", s / "in"}).exitCode;
  EXPECT_TRUE(code == 0 || code == 1) << code;
  EXPECT_GT(IndexLines(s / "t2.kbp").size(), 3u);
}

// Each path is stored once: the same PATH twice, two PATHs that give the same path, and a
// file and a folder of one path. What comes later is named and left out; a folder repeated
// by a folder adds what is new below it.
TEST(KbpNames, EachPathIsStoredOnce) {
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
