// The archiver's command line: splitting it into arguments, and the start-up action they ask for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archiver/shell/StartupArgs.h"

namespace archiver {
namespace {

using Args = std::vector<std::string>;
using WArgs = std::vector<std::wstring>;

// The first word is dropped as the program. A quote switches quoting on or off and is left out,
// while a backslash is an ordinary character, so a path ending in a backslash before its closing
// quote keeps that backslash.
TEST(SplitArgs, SplitsLikeTheProcessCommandLine) {
  struct Case {
    const char* what;
    const char* line;
    Args args;
  };
  // A hex escape takes in every hex digit after it, so the character that follows one in these
  // strings must not be 0-9 or a-f.
  const Case cases[] = {
      {"no line", "", {}},
      {"program only", "archiver.exe", {}},
      {"program only, quoted with blanks", "\"C:\\Program Files\\a.exe\"   ", {}},
      {"open command", "\"C:\\Tools\\archiver.exe\" \"/d\" \"C:\\a b\\x.kbp\"",
       {"/d", "C:\\a b\\x.kbp"}},
      {"self-extractor command", "\"C:\\Tools\\archiver.exe\" \"/e\" \"C:\\a b\\x.kbp\"",
       {"/e", "C:\\a b\\x.kbp"}},
      {"folder command keeps the closing backslash",
       "\"C:\\Tools\\archiver.exe\" \"/c\" \"C:\\My Docs\\\"", {"/c", "C:\\My Docs\\"}},
      {"drive root", "a.exe \"/c\" \"C:\\\"", {"/c", "C:\\"}},
      {"codes 1 to 32 separate", "a.exe\t/c\x01x\x1f\r\ny z", {"/c", "x", "y", "z"}},
      {"code 127 does not separate", "a.exe x\x7fy", {"x\x7fy"}},
      {"quote pair where a word begins is skipped", "a.exe \"\" /d \"\"\"\"x", {"/d", "x"}},
      {"quote pair inside a word is an empty stretch", "a.exe a\"\"b", {"ab"}},
      {"quotes mid-word", "a.exe C:\\\"a b\"\\c.kbp", {"C:\\a b\\c.kbp"}},
      {"unclosed quote runs to the end", "a.exe x ab\"cd ef", {"x", "abcd ef"}},
      {"a word empty without its quotes ends the list", "a.exe x \"", {"x"}},
      {"three and more arguments", "a.exe /c C:\\x extra more", {"/c", "C:\\x", "extra", "more"}},
      // C:\자료\사진 모음 and 압축.kbp in code page 949.
      {"Korean double-byte characters",
       "a.exe \"C:\\\xC0\xDA\xB7\xE1\\\xBB\xE7\xC1\xF8 \xB8\xF0\xC0\xBD\" \xBE\xD0\xC3\xE0.kbp",
       {"C:\\\xC0\xDA\xB7\xE1\\\xBB\xE7\xC1\xF8 \xB8\xF0\xC0\xBD", "\xBE\xD0\xC3\xE0.kbp"}},
      {"lead byte at the very end", "a.exe x\xB0", {"x\xB0"}},
  };
  // The byte form has to be told which bytes open a double-byte character. A lead byte with
  // nothing after it, as in the last case, is kept alone.
  for (const Case& c : cases)
    EXPECT_EQ(SplitArgs(c.line, win::IsCp949LeadByte), c.args) << c.what;
}

// The wide line of the process follows the same rules; characters outside code page 949 are
// ordinary characters of a word.
TEST(SplitArgs, SplitsTheWideLineTheSameWay) {
  struct Case {
    const wchar_t* line;
    WArgs args;
  };
  // No lead-byte test is passed for wide text. The surrogate pair D83D DE00 in the last case must
  // come through as two ordinary units.
  const Case cases[] = {
      {L"", {}},
      {L"\"C:\\Program Files\\a.exe\"   ", {}},
      {L"a.exe \"/c\" \"C:\\My Docs\\\"", {L"/c", L"C:\\My Docs\\"}},
      {L"a.exe\t/c\x01x\x1f\r\ny z", {L"/c", L"x", L"y", L"z"}},
      {L"a.exe \"\" /d \"\"\"\"x", {L"/d", L"x"}},
      {L"a.exe x ab\"cd ef", {L"x", L"abcd ef"}},
      {L"a.exe /d \"C:\\\xC790\xB8CC\\..\x20A9x \xD83D\xDE00.kbp\"",
       {L"/d", L"C:\\\xC790\xB8CC\\..\x20A9x \xD83D\xDE00.kbp"}},
  };
  // c must stay a reference: &c - cases gives the index only while c is the array element itself.
  for (const Case& c : cases) EXPECT_EQ(SplitArgs(c.line), c.args) << (&c - cases);
}

TEST(SplitArgs, KeepsAWordLongerThanAnyFixedBuffer) {
  const std::string path = "C:\\" + std::string(5000, 'a');
  // The parentheses around Args keep the comma inside its braces from splitting the macro's
  // arguments.
  EXPECT_EQ(SplitArgs(("a.exe /d \"" + path + "\"").c_str(), win::IsCp949LeadByte),
            (Args{"/d", path}));
}

// One argument is an archive path whatever it says. With two or more, the first must be exactly
// /d, /e or /c, the second is the path and the rest are ignored; otherwise the kind is None and
// both strings stay empty.
TEST(ChooseStartupAction, MapsTheArgumentsToOneAction) {
  using Kind = StartupAction::Kind;
  // path is filled only for CompressPath, which derives archiveName from it; the other two actions
  // carry their path in archiveName.
  struct Case {
    WArgs args;
    Kind kind;
    std::wstring archiveName;
    std::wstring path;
  };
  // .kbp is appended to the path as it stands, with no extension removed: a.txt gives a.txt.kbp.
  const Case cases[] = {
      {{}, Kind::None, L"", L""},
      {{L"C:\\x.kbp"}, Kind::AnalyseArchive, L"C:\\x.kbp", L""},
      // A switch alone is a single argument: an archive path.
      {{L"/d"}, Kind::AnalyseArchive, L"/d", L""},
      {{L"/c"}, Kind::AnalyseArchive, L"/c", L""},
      {{L"/d", L"C:\\x.kbp"}, Kind::AnalyseArchive, L"C:\\x.kbp", L""},
      {{L"/e", L"C:\\x.kbp"}, Kind::MakeSelfExtractor, L"C:\\x.kbp", L""},
      {{L"/c", L"C:\\work\\photos"}, Kind::CompressPath, L"C:\\work\\photos.kbp", L"C:\\work\\photos"},
      {{L"/c", L"C:\\work\\a.txt"}, Kind::CompressPath, L"C:\\work\\a.txt.kbp", L"C:\\work\\a.txt"},
      {{L"/c", L"C:\\"}, Kind::CompressPath, L"C:\\.kbp", L"C:\\"},
      {{L"/c", L"C:\\x", L"/d", L"y"}, Kind::CompressPath, L"C:\\x.kbp", L"C:\\x"},
      {{L"/d", L"C:\\x.kbp", L"more"}, Kind::AnalyseArchive, L"C:\\x.kbp", L""},
      {{L"/C", L"C:\\x"}, Kind::None, L"", L""},
      {{L"/D", L"C:\\x.kbp"}, Kind::None, L"", L""},
      {{L"/E", L"C:\\x.kbp"}, Kind::None, L"", L""},
      {{L"-d", L"C:\\x.kbp"}, Kind::None, L"", L""},
      {{L"/d ", L"C:\\x.kbp"}, Kind::None, L"", L""},
      {{L"a.kbp", L"b.kbp"}, Kind::None, L"", L""},
  };
  for (const Case& c : cases) {
    StartupAction a = ChooseStartupAction(c.args);
    std::string what = "case " + std::to_string(&c - cases);
    EXPECT_EQ(a.kind, c.kind) << what;
    EXPECT_EQ(a.archiveName, c.archiveName) << what;
    EXPECT_EQ(a.path, c.path) << what;
  }
}

// Feeds the splitter's result straight to the chooser. The backslash before the closing quote
// survives the split, so adding .kbp names a file inside the folder.
TEST(ChooseStartupAction, ReadsTheRegisteredFolderCommand) {
  StartupAction a = ChooseStartupAction(
      SplitArgs(L"\"C:\\Tools\\archiver.exe\" \"/c\" \"C:\\My Docs\\\""));
  EXPECT_EQ(a.kind, StartupAction::Kind::CompressPath);
  EXPECT_EQ(a.path, L"C:\\My Docs\\");
  EXPECT_EQ(a.archiveName, L"C:\\My Docs\\.kbp");
}

}  // namespace
}  // namespace archiver
