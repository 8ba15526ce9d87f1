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

// Links are followed as the archiver follows them; a link back into the folders being searched
// is listed but not searched again.
TEST(KbpNames, LinksAreFollowedWithoutGoingRound) {
  Scratch s;
  WriteFile(s / "in/sub/f.txt", "f");
  WriteFile(s / "elsewhere.txt", "e");
  ASSERT_EQ(::symlink((s / "elsewhere.txt").c_str(), (s / "in/link.txt").c_str()), 0);
  ASSERT_EQ(::symlink("..", (s / "in/sub/up").c_str()), 0);
  KbpResult r = RunKbp({"a", s / "t.kbp", s / "in"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(RunKbp({"x", s / "t.kbp", "-C", s / "out"}).exitCode, 0);
  EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{"in/", "in/link.txt", "in/sub/",
                                                           "in/sub/f.txt", "in/sub/up/"}));
  EXPECT_EQ(ReadFile(s / "out/in/link.txt"), "e");
}

}  // namespace
}  // namespace kbptest
