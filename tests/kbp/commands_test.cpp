// The listing as scripts read it, the self-extractor's bytes, and the command line's answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ArchiveBuilder.h"
#include "KbpTestSupport.h"
#include "StubImage.h"

namespace kbptest {
namespace {

std::string SampleArchive() {
  ArchiveBuilder a;
  a.Folder("docs").File("docs\\\xC7\xD1\xB1\xDB.txt", "Korean name").File("empty", "");
  return a.Build();
}

TEST(KbpList, RowsAndTotalsAsTextAndJson) {
  Scratch s;
  WriteFile(s / "t.kbp", SampleArchive());
  KbpResult text = RunKbp({"l", s / "t.kbp"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out,
            "Kind              Size          Stored      Ratio  Path\n"
            "------ --------------- --------------- ----------  ----\n"
            "folder               -               -          -  docs\n"
            "file                11              22  -100.00 %  docs/한글.txt\n"
            "file                 0               8     0.00 %  empty\n"
            "------ --------------- --------------- ----------  ----\n"
            "total               11              30  -172.73 %  2 files, 1 folders\n");
  KbpResult json = RunKbp({"l", "--json", s / "t.kbp"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(
      json.out,
      "{\"entries\":[\n"
      "{\"kind\":\"folder\",\"path\":\"docs\"},\n"
      "{\"kind\":\"file\",\"size\":11,\"stored\":22,\"ratio\":\"-100.00 %\","
      "\"path\":\"docs/한글.txt\"},\n"
      "{\"kind\":\"file\",\"size\":0,\"stored\":8,\"ratio\":\"0.00 %\",\"path\":\"empty\"}],\n"
      "\"totals\":{\"files\":2,\"folders\":1,\"size\":11,\"stored\":30,"
      "\"ratio\":\"-172.73 %\"}}\n");
  EXPECT_EQ(json.err, "");  // no progress line when stderr is not a terminal
}

TEST(KbpList, APathThatIsNotCodePage949IsShownEscapedWithAWarning) {
  Scratch s;
  ArchiveBuilder a;
  a.File("bad\x80name \"q\"", "x");
  WriteFile(s / "t.kbp", a.Build());
  KbpResult json = RunKbp({"l", "--json", s / "t.kbp"});
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_NE(json.out.find("\"path\":\"bad\\\\x80name \\\"q\\\"\""), std::string::npos) << json.out;
  EXPECT_NE(json.err.find("index line 1"), std::string::npos) << json.err;
}

// Sizes near the top of 63 bits add up to more than 64 bits can hold: the total stays at the
// largest value.
TEST(KbpList, TotalsOfHugeSizesStayAtTheLargest) {
  Scratch s;
  ArchiveBuilder a;
  const std::string block = Deflate("x");
  for (int i = 0; i < 2; ++i)
    a.Line("FILE|f" + std::to_string(i) + "|0|9000000000000000000|" + std::to_string(block.size()) +
           "|0.00 %");
  a.AppendRaw(block);
  WriteFile(s / "t.kbp", a.Build());
  KbpResult r = RunKbp({"l", "--json", s / "t.kbp"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"size\":9223372036854775807"), std::string::npos) << r.out;
}

TEST(KbpList, WhatIsNoArchiveIsFatal) {
  Scratch s;
  WriteFile(s / "short", "abc");
  WriteFile(s / "zeros", std::string(100, '\0'));
  for (const char* name : {"short", "zeros", "missing"}) {
    SCOPED_TRACE(name);
    KbpResult r = RunKbp({"l", s / name});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// stub + archive + the stub's length; the result lists and extracts as the archive does.
TEST(KbpSfx, WritesTheSelfExtractorLayout) {
  Scratch s;
  const std::string archive = SampleArchive(), stub = StubImage(3000);
  WriteFile(s / "t.kbp", archive);
  WriteFile(s / "stub.dat", stub);
  KbpResult r = RunKbp({"sfx", s / "t.kbp", "--stub", s / "stub.dat"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(s / "t.exe"), stub + archive + Le64(stub.size()));
  EXPECT_EQ(RunKbp({"l", s / "t.exe"}).out, RunKbp({"l", s / "t.kbp"}).out);
  ASSERT_EQ(RunKbp({"x", s / "t.exe", "-C", s / "out"}).exitCode, 0);
  EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{"docs/", "docs/한글.txt", "empty"}));

  ASSERT_EQ(RunKbp({"sfx", s / "t.kbp", "--stub", s / "stub.dat", "-o", s / "other.exe"}).exitCode,
            0);
  EXPECT_EQ(ReadFile(s / "other.exe"), ReadFile(s / "t.exe"));
}

TEST(KbpSfx, NoSelfExtractorFromWhatCannotBeOne) {
  Scratch s;
  WriteFile(s / "t.kbp", SampleArchive());
  WriteFile(s / "bad.kbp", "no archive at all");
  WriteFile(s / "stub.dat", StubImage(4096));
  WriteFile(s / "empty.dat", "");
  WriteFile(s / "large.dat", StubImage(65537));
  WriteFile(s / "console.dat", StubImage(4096, 0x14C, 3));
  WriteFile(s / "arm.dat", StubImage(4096, 0x1C4));
  ASSERT_EQ(::mkfifo((s / "fifo.dat").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"a damaged archive", {"sfx", s / "bad.kbp", "--stub", s / "stub.dat", "-o", s / "o.exe"}},
      {"no stub", {"sfx", s / "t.kbp", "--stub", s / "none.dat", "-o", s / "o.exe"}},
      {"an empty stub", {"sfx", s / "t.kbp", "--stub", s / "empty.dat", "-o", s / "o.exe"}},
      {"the archive as stub", {"sfx", s / "t.kbp", "--stub", s / "t.kbp", "-o", s / "o.exe"}},
      {"a stub past its bound", {"sfx", s / "t.kbp", "--stub", s / "large.dat", "-o", s / "o.exe"}},
      {"a console program", {"sfx", s / "t.kbp", "--stub", s / "console.dat", "-o", s / "o.exe"}},
      {"a program for ARM", {"sfx", s / "t.kbp", "--stub", s / "arm.dat", "-o", s / "o.exe"}},
      {"a FIFO as stub", {"sfx", s / "t.kbp", "--stub", s / "fifo.dat", "-o", s / "o.exe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunKbp(c.args).exitCode, 2);
    EXPECT_FALSE(Exists(s / "o.exe"));
    EXPECT_FALSE(Exists(s / "o.exe.part"));
  }
}

TEST(KbpCommandLine, ErrorsHelpAndVersion) {
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  } cases[] = {
      {{}, 7, "subcommand is required"},
      {{"z"}, 7, "subcommand is required"},
      {{"l"}, 7, "ARCHIVE"},
      {{"x", "a.kbp", "--bogus"}, 7, "--bogus"},
      {{"-j", "0", "t", "a.kbp"}, 7, "-j"},
      {{"t", "a.kbp", "-C", "dir"}, 7, "-C"},
      {{"--version"}, 0, "kbp 1."},
      {{"--help"}, 0, "130 interrupted"},
      {{"x", "--help"}, 0, "--keep"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    KbpResult r = RunKbp(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
  }
}

}  // namespace
}  // namespace kbptest
