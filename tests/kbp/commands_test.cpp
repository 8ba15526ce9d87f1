// The listing as scripts read it, the self-extractor's bytes, and the command line's answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ArchiveBuilder.h"
#include "KbpTestSupport.h"
#include "StubImage.h"

namespace kbptest {
namespace {

// Runs kbp on small archives in a scratch folder and compares its exit code, output and messages
// with fixed expectations. A test typically builds an archive in memory, writes it with WriteFile,
// starts the program through RunKbp and reads the KbpResult; the command-line test needs no
// archive. The exit codes expected are 0 for success, 1 for a listing with a warning, 2 for a
// fatal fault and 7 for a command-line error. The sample archive built first serves the listing,
// self-extractor and cut-archive tests, and the exact rows and totals of the listing depend on its
// contents.
std::string SampleArchive() {
  ArchiveBuilder a;
  // The name is given as code page 949 bytes with a backslash, as the index holds it; the listing
  // must turn it into UTF-8 with a slash, docs/한글.txt. The empty file is there for the ratio of a
  // size of zero.
  a.Folder("docs").File("docs\\\xC7\xD1\xB1\xDB.txt", "Korean name").File("empty", "");
  return a.Build();
}

TEST(KbpList, RowsAndTotalsAsTextAndJson) {
  Scratch s;
  WriteFile(s / "t.kbp", SampleArchive());
  KbpResult text = RunKbp({"l", s / "t.kbp"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  // The ratio is the share saved, negative when the stored form is larger: (11 - 22) / 11 is
  // -100.00 %, and the total (11 - 30) / 11 is -172.73 %. The empty file takes 8 stored bytes but
  // shows 0.00 %, since there is no size to divide by.
  EXPECT_EQ(text.out,
            "Kind   Date (UTC)                     Size          Stored      Ratio  Path\n"
            "------ ------------------- --------------- --------------- ----------  ----\n"
            "folder -                                 -               -          -  docs\n"
            "file   -                                11              22  -100.00 %  docs/한글.txt\n"
            "file   -                                 0               8     0.00 %  empty\n"
            "------ ------------------- --------------- --------------- ----------  ----\n"
            "total                                   11              30  -172.73 %  2 files, 1 folder\n");
  KbpResult json = RunKbp({"l", "--json", s / "t.kbp"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // What the text shows as a dash has no key at all in JSON: a folder has just its kind and path,
  // and no entry here has a date. The ratio is a string with its percent sign, not a number.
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
  // Byte 0x80 cannot begin a character in code page 949. It is shown as the four characters \x80,
  // whose backslash JSON then doubles; the quotes in the name test JSON's own escaping.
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
  // Both lines point at the same block at offset 0 and claim a size that is not its own; listing
  // accepts this with exit code 0. Each size fits a signed 64-bit integer, but 2 *
  // 9000000000000000000 passes the maximum of 9223372036854775807.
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
    // Standard output stays empty, so a script never takes the start of a listing for a result.
    EXPECT_EQ(r.out, "");
  }
}

// stub + archive + the stub's length; the result lists and extracts as the archive does.
TEST(KbpSfx, WritesTheSelfExtractorLayout) {
  Scratch s;
  const std::string archive = SampleArchive(), stub = StubImage(3000);
  WriteFile(s / "t.kbp", archive);
  WriteFile(s / "stub.dat", stub);
  // Without -o the result goes beside the archive, with .exe in place of .kbp.
  KbpResult r = RunKbp({"sfx", s / "t.kbp", "--stub", s / "stub.dat"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(s / "t.exe"), stub + archive + Le64(stub.size()));
  EXPECT_EQ(RunKbp({"l", s / "t.exe"}).out, RunKbp({"l", s / "t.kbp"}).out);
  ASSERT_EQ(RunKbp({"x", s / "t.exe", "-C", s / "out"}).exitCode, 0);
  EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{"docs/", "docs/한글.txt", "empty"}));

  // With -o only the place changes: the bytes must equal those of the default output.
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
  // Each case spoils one input and keeps the other good, so the refusal can have only one cause.
  // The large stub is 64 KiB plus one byte; the console and ARM stubs differ from a good one only
  // in the subsystem or machine field of their headers.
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunKbp(c.args).exitCode, 2);
    // All cases share one output name, so a file left by one case would also fail those after it.
    // The .part name is checked too: a refusal must not leave an unfinished file.
    EXPECT_FALSE(Exists(s / "o.exe"));
    EXPECT_FALSE(Exists(s / "o.exe.part"));
  }
}

// A command-line error is one line, "kbp: ...", that names the word at fault; every command's
// help lists the global options.
TEST(KbpCommandLine, ErrorsHelpAndVersion) {
  // No a.kbp is made here. Exit code 7, not the 2 of a missing archive, shows that the command
  // line is judged before the archive is opened.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  } cases[] = {
      {{}, 7, "kbp: no command given"},
      {{"z"}, 7, "kbp: 'z' is not a command (l, t, x, a, sfx)"},
      {{"foo", "a.kbp"}, 7, "kbp: 'foo' is not a command"},
      {{"l"}, 7, "ARCHIVE"},
      {{"x", "a.kbp", "--bogus"}, 7, "--bogus"},
      {{"-j", "0", "t", "a.kbp"}, 7, "'0' is not from 1 to 1024"},
      {{"-j", "abc", "l", "a.kbp"}, 7, "'abc' is not a number"},
      {{"l", "-j", "abc", "a.kbp"}, 7, "'abc' is not a number"},
      {{"t", "a.kbp", "-C", "dir"}, 7, "-C"},
      {{"x", "-O", "a.kbp", "-C", "dir"}, 7, "-C: does not go with -O"},
      {{"x", "-f", "a.kbp"}, 7, "-f: goes only with -O"},
      {{"sfx", "-"}, 7, "-: an archive from standard input needs -o"},
      {{"a", "a.kbp", "dir", "--exclude-from", "no-such-list"}, 7, "no-such-list"},
      {{"--version"}, 0, "kbp 1."},
      {{"--help"}, 0, "130 interrupted"},
      {{"x", "--help"}, 0, "--keep"},
      {{"x", "--help"}, 0, "replaced even when it is read-only"},
      {{"a", "--help"}, 0, "--one-file-system"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    KbpResult r = RunKbp(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
    if (c.exitCode == 7) {
      // The prefix must stand at position 0, and the first line break must be the last character,
      // which makes the message exactly one line. The prefix check also catches an empty message,
      // for which the second comparison would hold with npos on both sides.
      EXPECT_EQ(r.err.rfind("kbp: ", 0), 0u) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
  for (const char* command : {"l", "t", "x", "a", "sfx"}) {
    SCOPED_TRACE(command);
    KbpResult help = RunKbp({command, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"-q,--quiet", "-j,--jobs"})
      EXPECT_NE(help.out.find(option), std::string::npos) << help.out;
  }
}

}  // namespace
}  // namespace kbptest

namespace kbptest {
namespace {

// What kbp says names the fault the user can act on.
TEST(KbpMessages, EachFaultIsSaidForWhatItIs) {
  Scratch s;
  const std::string block = Deflate("hello");
  const std::string big = std::to_string(int64_t(20) << 20);  // past the in-memory bound
  // The size cases use `t`, which has to inflate the block to notice that \"hello\" is 5 bytes and
  // not 4 or 6; the path case needs only `l`. Its literal is split after \x01 because a hex escape
  // would take the following b as another digit.
  const struct {
    const char* name;
    std::vector<std::string> lines;
    const char* command;
    const char* says;
  } cases[] = {
      {"an index size short of the stream's", {"FILE|a.txt|0|4|" + std::to_string(block.size()) + "|0"},
       "t", "a.txt: the entry's data does not have the size the index gives it (4 bytes)"},
      {"an index size past the stream's", {"FILE|a.txt|0|6|" + std::to_string(block.size()) + "|0"},
       "t", "the size the index gives it (6 bytes)"},
      {"a large index size past the stream's",
       {"FILE|a.txt|0|" + big + "|" + std::to_string(block.size()) + "|0"}, "t",
       "the size the index gives it"},
      {"a control character in a listed path", {"DIRECTORY|a\x01" "b|-|0|0|0"}, "l",
       "index line 1: the path holds a control character: shown as a\\x01b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveBuilder a;
    a.AppendRaw(block);
    for (const std::string& line : c.lines) a.Line(line);
    WriteFile(s / "m.kbp", a.Build());
    KbpResult r = RunKbp({c.command, s / "m.kbp"});
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // An archive cut short.
  const std::string whole = SampleArchive();
  // The first half is joined to the last 13 bytes, so the file still ends as the whole archive
  // does while the middle is gone.
  WriteFile(s / "cut.kbp", whole.substr(0, whole.size() / 2) + whole.substr(whole.size() - 13));
  KbpResult cut = RunKbp({"l", s / "cut.kbp"});
  EXPECT_EQ(cut.exitCode, 2);
  EXPECT_NE(cut.err.find("is cut short or is not an archive"), std::string::npos) << cut.err;
}

// A write that fails (here a file larger than the run may write, as a full disk does) is said
// once, names what was being written, stops the run and exits 2.
TEST(KbpMessages, AFailedWriteIsSaidOnceAndStopsTheRun) {
  Scratch s;
  ArchiveBuilder a;
  // Each file is 200 KiB, well past the limit set below, so every one would fail if the run went
  // on after the first failure.
  for (int i = 0; i < 12; ++i) a.File("f" + std::to_string(i), Noise(200 << 10, i));
  WriteFile(s / "t.kbp", a.Build());
  auto limited = [&](std::vector<std::string> args) {
    // Ignoring SIGXFSZ carries over exec, so a write past the limit returns an error instead of
    // killing kbp. The limit is 64 blocks, 32 KiB at 512 bytes each. The program's path becomes $0
    // and its arguments $@; exec makes the exit code kbp's own.
    std::vector<std::string> argv = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$@\"",
                                     KbpProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, s.path());
  };
  // Two workers can meet the limit at nearly the same time, yet the failure may be reported only
  // once.
  KbpResult x = limited({"-j", "2", "x", s / "t.kbp", "-C", s / "out"});
  EXPECT_EQ(x.exitCode, 2) << x.err;
  size_t lines = 0;
  for (size_t at = x.err.find("the write failed"); at != std::string::npos;
       at = x.err.find("the write failed", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << x.err;
  EXPECT_NE(x.err.find("extraction stopped"), std::string::npos) << x.err;
  for (const std::string& item : ListTree(s / "out"))
    EXPECT_EQ(item.find(".part"), std::string::npos) << item;

  // Noise is used because the limit now applies to the compressed archive: data that deflates well
  // could fit under it.
  WriteFile(s / "in/big", Noise(400 << 10, 99));
  KbpResult created = limited({"a", s / "new.kbp", s / "in"});
  EXPECT_EQ(created.exitCode, 2) << created.err;
  EXPECT_NE(created.err.find("writing to " + (s / "new.kbp") + " failed"), std::string::npos)
      << created.err;
  EXPECT_FALSE(Exists(s / "new.kbp"));
}

}  // namespace
}  // namespace kbptest
