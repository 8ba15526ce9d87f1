// The stub against archives it did not write: entry paths that would leave the output folder or
// name a device, damaged and truncated blocks, lengths and offsets that point anywhere. It must
// never crash, hang, write outside its folder or report success for a failure.
#include <gtest/gtest.h>

#include <windows.h>

#include "ArchiveBuilder.h"
#include "StubSandbox.h"
#include "win32/Handle.h"

namespace kbptest {
namespace {

using Files = std::vector<std::string>;

// Places where an entry that escaped would land: every refused name holds "kbp-evil".
Files EscapedEntries(const StubSandbox& box) {
  Files found;
  char temp[MAX_PATH + 1];
  ::GetTempPathA(sizeof temp, temp);
  // From out\, "..\" lands in root() and "sub\..\..\..\" in the temp folder above it. A
  // drive-relative "C:name" resolves against the working folder in\, and a leading "\" against the
  // root of the current drive. Each folder ends in a backslash, so the pattern is simply appended.
  for (std::string folder : {box.root(), box.inDir(), std::string(temp), std::string("C:\\"),
                             std::string("Z:\\")}) {
    WIN32_FIND_DATAA fd;
    // A search without a match gives an invalid handle, which is the normal result here and moves
    // on to the next folder.
    win::FindHandle h(::FindFirstFileA((folder + "*kbp-evil*").c_str(), &fd));
    if (!h.valid()) continue;
    do found.push_back(folder + fd.cFileName);
    while (::FindNextFileA(h.get(), &fd));
  }
  return found;
}

// One hostile index line. kind picks the shape of the line: FILE carries offset and sizes,
// DIRECTORY a dash and zeros.
struct PathCase {
  const char* kind;  // "FILE" or "DIRECTORY"
  std::string path;
};

TEST(StubHostile, RefusedPathsCreateNothingAndAreReportedAfterTheRest) {
  // Device names such as CON hold no "kbp-evil", so the report and the exact listings judge them,
  // not EscapedEntries. When adding a case with a \x escape, mind the next character: the escape
  // takes in every hex digit that follows, and "\x01.txt" works because the dot ends it.
  const PathCase cases[] = {
      {"FILE", ""},
      {"FILE", "sub\\\\kbp-evil.txt"},
      {"FILE", "kbp-evil\\"},
      {"FILE", "\\kbp-evil-root.txt"},
      {"FILE", "/kbp-evil-slash.txt"},
      {"FILE", "C:\\kbp-evil-drive.txt"},
      {"FILE", "C:kbp-evil-drive-relative.txt"},
      {"FILE", "kbp-evil-host.txt:stream"},
      {"FILE", "kbp-evil-host.txt::$DATA"},
      {"FILE", "\\\\server\\share\\kbp-evil.txt"},
      {"FILE", "\\\\?\\C:\\kbp-evil-long.txt"},
      {"FILE", "\\\\.\\C:\\kbp-evil-device.txt"},
      {"FILE", "..\\kbp-evil-up.txt"},
      {"FILE", "../kbp-evil-up-slash.txt"},
      {"FILE", "sub\\..\\..\\kbp-evil-up2.txt"},
      {"FILE", "sub/../../kbp-evil-up3.txt"},
      {"FILE", "sub\\..\\..\\..\\kbp-evil-up4.txt"},
      {"FILE", ".\\kbp-evil-dot.txt"},
      {"FILE", "sub\\.\\kbp-evil.txt"},
      {"FILE", "sub/./kbp-evil.txt"},
      {"FILE", "kbp-evil-trailing.txt."},
      {"FILE", "kbp-evil-trailing.txt "},
      {"FILE", "kbp-evil-folder.\\x.txt"},
      {"FILE", "kbp-evil-folder \\x.txt"},
      {"FILE", std::string("kbp-evil\x01.txt")},
      {"FILE", std::string("kbp-evil\t.txt")},
      {"FILE", std::string("kbp-evil\x1F.txt")},
      {"FILE", "CON"},
      {"FILE", "prn.txt"},
      {"FILE", "Aux"},
      {"FILE", "NUL.tar.gz"},
      {"FILE", "COM1"},
      {"FILE", "com9.log"},
      {"FILE", "LPT1"},
      {"FILE", "lpt9.txt"},
      {"FILE", "sub\\con.txt"},
      {"FILE", "nul .txt"},
      {"FILE", "com1 .txt"},
      {"FILE", "COM0"},
      {"FILE", "lpt0.txt"},
      {"FILE", "CONIN$"},
      {"FILE", "conout$.txt"},
      {"FILE", "CLOCK$"},
      {"FILE", "CONIN$ .log"},
      // The superscript digits in code page 949: 1 is A9 F6, 2 is A9 F7, 3 is A9 F8.
      {"FILE", "COM\xA9\xF6"},
      {"FILE", "com\xA9\xF7.txt"},
      {"FILE", "LPT\xA9\xF8"},
      {"FILE", "sub\\lpt\xA9\xF6 .log"},
      {"DIRECTORY", "CONOUT$"},
      {"DIRECTORY", "COM\xA9\xF7"},
      // Bytes that are not code page 949.
      {"FILE", "kbp-evil\xFF\xFF.txt"},
      {"FILE", "kbp-evil\xB0"},
      {"DIRECTORY", "..\\kbp-evil-dir"},
      {"DIRECTORY", "C:\\kbp-evil-dir"},
      {"DIRECTORY", "\\kbp-evil-dir"},
      {"DIRECTORY", "sub/../../kbp-evil-dir"},
      {"DIRECTORY", "NUL"},
      {"DIRECTORY", ""},
  };
  // Seven bytes, matching the literal 7 in the FILE line below. Change both together, or the entry
  // would also have a wrong size and no longer fail by its path alone.
  const std::string hostileData = "hostile";
  for (const PathCase& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " \"" + c.path + "\"");
    // The hostile line's block is sound: only its path is at fault.
    ArchiveBuilder a;
    a.File("before.txt", "1");
    // Adds the block without an index line, so the line can be written by hand around the offset
    // returned. A DIRECTORY case leaves the block unreferenced.
    int64_t offset = a.AppendRaw(Deflate(hostileData));
    std::string stored = std::to_string(Deflate(hostileData).size());
    if (std::string(c.kind) == "FILE")
      a.Line("FILE|" + c.path + "|" + std::to_string(offset) + "|7|" + stored + "|0.00 %");
    else
      a.Line("DIRECTORY|" + c.path + "|-|0|0|0");
    a.File("after.txt", "3");

    StubSandbox box;
    ChildResult r = box.RunPlain(a.Build());
    // The path is added in quotes for most cases, the empty one as "". Paths with control
    // characters or with bytes that are not code page 949 are left out, and for them these three
    // parts must do.
    Files expected = {"1 entry was not extracted", "index line 2", "refused"};
    // The report shows the path as it stands where it is code page 949 text.
    if (c.path.find_first_of("\x01\t\x1F") == std::string::npos &&
        c.path.find("kbp-evil\xFF") == std::string::npos && c.path != "kbp-evil\xB0")
      expected.push_back("\"" + c.path + "\"");
    EXPECT_TRUE(Reported(r, expected));
    // The listing is exact, so a leftover "sub\" fails it too: a refused path must not create even
    // its harmless leading folders.
    EXPECT_EQ(box.Extracted(), (Files{"after.txt", "before.txt"}));
    EXPECT_EQ(EscapedEntries(box), Files{});
    EXPECT_EQ(ListTree(box.root()), (Files{"in\\", "in\\test.kbp", "out\\", "out\\after.txt",
                                           "out\\before.txt", "out\\start.exe"}));
  }
}

// An archive of three files; the middle one is the target of the damage.
ArchiveBuilder ThreeFiles() {
  // The names and the length 3000 are repeated by hand in AnEntryBlockCutShortIsAnError; keep them
  // in step.
  ArchiveBuilder a;
  a.File("first.txt", Pattern(3000, 11));
  a.File("middle.txt", Pattern(3000, 12));
  a.File("last.txt", Pattern(3000, 13));
  return a;
}

// Unlike a refused path, damaged data stops the run: last.txt is sound but must not appear. The
// error kind is left open, and just the line and the name are checked.
TEST(StubHostile, DamageInAMiddleEntryEndsTheRunAfterTheEntriesBeforeIt) {
  struct Case {
    const char* name;
    int64_t at;  // byte of the middle block, from its start (negative: from its end)
    uint8_t mask;
  } cases[] = {
      {"zlib header", 0, 0x01},
      {"first deflate byte", 2, 0x04},
      {"deflate data", 900, 0x10},
      {"deflate data", 1500, 0x80},
      {"Adler-32", -1, 0x01},
      {"Adler-32", -4, 0x40},
  };
  ArchiveBuilder a = ThreeFiles();
  const std::string good = a.Build();
  const ArchiveBuilder::Block middle = a.Blocks()[1];
  // Keeps the positions 900 and 1500 inside the deflate data, clear of the four Adler-32 bytes at
  // the end.
  ASSERT_GT(middle.size, 1600);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" at ") + std::to_string(c.at));
    std::string bad = good;
    // A negative position counts from the end: -1 gives offset + size - 1, the last Adler-32 byte,
    // and -4 the first of the four.
    int64_t pos = middle.offset + (c.at >= 0 ? c.at : middle.size + c.at);
    bad[static_cast<size_t>(pos)] ^= static_cast<char>(c.mask);
    StubSandbox box;
    EXPECT_TRUE(Reported(box.RunSelfExtractor(bad), {"Index line 2", "\"middle.txt\""}));
    EXPECT_EQ(box.Extracted(), Files{"first.txt"});
  }
}

TEST(StubHostile, AnEntryBlockCutShortIsAnError) {
  // The middle line's stored size is three bytes short: its stream does not end in its block.
  ArchiveBuilder base = ThreeFiles();
  ArchiveBuilder a;
  const std::string body = base.Body();
  // The three blocks go in as one piece at the start of an empty builder, so the offsets recorded
  // by `base` hold here as well. Nothing may be appended before it.
  a.AppendRaw(body);
  auto line = [&](const char* path, int i, int64_t cut) {
    const ArchiveBuilder::Block& b = base.Blocks()[static_cast<size_t>(i)];
    a.Line(std::string("FILE|") + path + "|" + std::to_string(b.offset) + "|3000|" +
           std::to_string(b.size - cut) + "|0.00 %");
  };
  line("first.txt", 0, 0);
  // Three bytes less leave the deflate data whole but only one of the four Adler-32 bytes, so the
  // stream cannot finish.
  line("middle.txt", 1, 3);
  line("last.txt", 2, 0);
  StubSandbox box;
  EXPECT_TRUE(Reported(box.RunSelfExtractor(a.Build()), {"Truncated data", "\"middle.txt\""}));
  EXPECT_EQ(box.Extracted(), Files{"first.txt"});
}

// Archives whose index or lines point anywhere. `before` is what must be on disk afterwards.
struct BrokenCase {
  const char* name;
  std::string bytes;
  bool selfExtractor;  // run as out\setup.exe without arguments, else named on the command line
  std::string reportPart;
  Files before;
};

// Takes L as given, so it can disagree with the real length of the index block.
std::string WithTrailer(const std::string& bodyAndIndex, uint64_t l) {
  return bodyAndIndex + Trailer(l);
}

std::vector<BrokenCase> BrokenCases() {
  std::vector<BrokenCase> cases;
  ArchiveBuilder one;
  one.File("a.txt", "aaaa");
  const std::string index = one.IndexBlock();
  const std::string bodyAndIndex = one.Body() + index;
  // Length of the whole archive, counting the 13 bytes of the trailer.
  const int64_t size = static_cast<int64_t>(bodyAndIndex.size()) + 13;
  const std::string plain = one.Build();

  // The trailer's L.
  cases.push_back({"L far beyond the file", WithTrailer(bodyAndIndex, 1ull << 62), false,
                   "Range error", {}});
  // All bits set is -1 when read as a signed 64-bit number.
  cases.push_back({"L negative", WithTrailer(bodyAndIndex, ~0ull), false, "Range error", {}});
  cases.push_back({"L one more than the file holds",
                   WithTrailer(bodyAndIndex, static_cast<uint64_t>(size - 13 + 1)), false,
                   "Range error", {}});
  cases.push_back({"L the whole file", WithTrailer(bodyAndIndex, static_cast<uint64_t>(size)),
                   false, "Range error", {}});
  cases.push_back({"L zero", WithTrailer(bodyAndIndex, 0), false, "Truncated data", {}});
  // The block is found by counting back from the trailer, so one byte less starts it one byte
  // late, behind the first byte of the zlib header.
  cases.push_back({"L one less than the index block", WithTrailer(bodyAndIndex, index.size() - 1),
                   false, "Data error", {}});
  cases.push_back({"file shorter than a trailer", "\xFF\xFF\xFF\xFF", false, "Range error", {}});
  cases.push_back({"empty file", "", false, "Range error", {}});

  // The index block.
  const std::string text = one.IndexText();
  cases.push_back({"index text shorter than its length",
                   [&] {
                     // The text claims ten bytes more than follow, while L is right: the fault
                     // shows only after inflating.
                     std::string content = Le32(static_cast<uint32_t>(text.size() + 10)) + text;
                     std::string b = Deflate(content);
                     return one.Body() + b + Trailer(b.size());
                   }(),
                   false, "Truncated data", {}});
  cases.push_back({"index length negative",
                   [&] {
                     // 0x80000000 is the lowest signed 32-bit number, hence a negative length.
                     std::string b = Deflate(Le32(0x80000000u) + text);
                     return one.Body() + b + Trailer(b.size());
                   }(),
                   false, "Range error", {}});
  // 'x' is 0x78, a valid first zlib byte, but the pair 0x7878 is 30840, which leaves 26 when
  // divided by 31, so the header check fails.
  cases.push_back({"index block not zlib",
                   one.Body() + std::string(20, 'x') + Trailer(20), false, "Data error", {}});
  cases.push_back({"index of fewer than four bytes",
                   [&] {
                     // The explicit size 2 keeps the zero byte, which would otherwise end the
                     // string. Two bytes cannot fill the four-byte length.
                     std::string b = Deflate(std::string("\x01\x00", 2));
                     return one.Body() + b + Trailer(b.size());
                   }(),
                   false, "Truncated data", {}});

  // Lines after a sound first line.
  auto withLine = [&](const std::string& line) {
    // The tested line is the second, and ok.txt's block lies at offset 0. ok.txt must be there
    // afterwards and never.txt must not.
    ArchiveBuilder a;
    a.File("ok.txt", "ok");
    a.Line(line);
    a.File("never.txt", "never");
    return a.Build();
  };
  // A field that is not a plain unsigned number within 64 bits is a Number error; one that reads
  // well but points outside the file is a Range error. So 9223372036854775807, the largest signed
  // value, passes as a number and fails on range. Offset 1 lies inside the file and fails only
  // when its bytes are inflated.
  const struct {
    const char* name;
    const char* line;
    const char* reportPart;
  } lines[] = {
      {"offset beyond the file", "FILE|b.txt|100000|4|10|0", "Range error"},
      {"offset negative", "FILE|b.txt|-1|4|10|0", "Number error"},
      {"stored size huge", "FILE|b.txt|0|4|9223372036854775807|0", "Range error"},
      {"stored size negative", "FILE|b.txt|0|4|-10|0", "Number error"},
      {"offset past 64 bits", "FILE|b.txt|99999999999999999999|4|10|0", "Number error"},
      {"offset not a number", "FILE|b.txt|12x|4|10|0", "Number error"},
      {"offset empty", "FILE|b.txt||4|10|0", "Number error"},
      {"offset a folder's dash", "FILE|b.txt|-|0|0|0", "Number error"},
      {"stored size with a plus", "FILE|b.txt|0|4|+10|0", "Number error"},
      {"four fields", "FILE|b.txt|0|4", "Index error"},
      {"one field", "FILE", "Index error"},
      {"a folder line of one field", "DIRECTORY", "Index error"},
      {"offset inside another block", "FILE|b.txt|1|4|8|0", "Data error"},
  };
  for (const auto& l : lines)
    cases.push_back({l.name, withLine(l.line), false, l.reportPart, {"ok.txt"}});

  // The stub length of a self-extractor.
  const std::string stub = StubBytes();
  // A self-extractor ends in the stub length as eight bytes. This one points 100 bytes past the
  // stub and archive together.
  cases.push_back({"stub length beyond the file", stub + plain + Le64(stub.size() + plain.size() + 100),
                   true, "Range error", {}});
  // ~0 - 4 is -5 as a signed number.
  cases.push_back({"stub length negative", stub + plain + Le64(~0ull - 4), true, "Range error", {}});
  // The archive would begin one byte early, on the stub's last byte. The empty part accepts any
  // kind of error.
  cases.push_back({"stub length one too small", stub + plain + Le64(stub.size() - 1), true,
                   "", {}});
  cases.push_back({"no archive behind the stub", stub, true, "", {}});

  // A self-extractor named on the command line is read as a plain archive: L is then taken
  // from the end marker and the stub length.
  cases.push_back({"self-extractor as argument", SelfExtractor(stub, plain), false,
                   "Range error", {}});
  return cases;
}

TEST(StubHostile, BrokenArchivesEndTheRunWithTheReport) {
  for (const BrokenCase& c : BrokenCases()) {
    SCOPED_TRACE(c.name);
    StubSandbox box;
    ChildResult r = c.selfExtractor ? box.RunFile(c.bytes) : box.RunPlain(c.bytes);
    Files parts;
    // Without a part, Reported still demands exit code 1 and exactly one report.
    if (!c.reportPart.empty()) parts.push_back(c.reportPart);
    EXPECT_TRUE(Reported(r, parts));
    EXPECT_EQ(box.Extracted(), c.before);
  }
}

TEST(StubHostile, EveryTruncationOfASmallArchiveIsReported) {
  ArchiveBuilder a;
  a.Folder("d");
  a.File("d\\x.txt", "xyz");
  const std::string full = a.Build();
  // Each length costs a run of the stub, so the bound keeps the loop under 120 child processes.
  ASSERT_LT(full.size(), 120u);
  // Starts with the empty file and stops one byte short of the full archive, which would succeed.
  for (size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE("first " + std::to_string(n) + " of " + std::to_string(full.size()) + " bytes");
    StubSandbox box;
    EXPECT_TRUE(Reported(box.RunPlain(full.substr(0, n)), {}));
    // Not even the folder d may appear, although its line comes first in the index.
    EXPECT_EQ(box.Extracted(), Files{});
  }
}

}  // namespace
}  // namespace kbptest
