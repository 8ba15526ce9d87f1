// The archiver's command line: splitting it into arguments, and the start-up action they ask for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archiver/StartupArgs.h"

namespace archiver {
namespace {

using Args = std::vector<std::string>;

TEST(SplitArgs, SplitsLikeTheProcessCommandLine) {
  struct Case {
    const char* what;
    const char* line;
    Args args;
  };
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
  for (const Case& c : cases)
    EXPECT_EQ(SplitArgs(c.line, win::IsCp949LeadByte), c.args) << c.what;
}

TEST(SplitArgs, KeepsAWordLongerThanAnyFixedBuffer) {
  const std::string path = "C:\\" + std::string(5000, 'a');
  EXPECT_EQ(SplitArgs(("a.exe /d \"" + path + "\"").c_str(), win::IsCp949LeadByte),
            (Args{"/d", path}));
}

TEST(ChooseStartupAction, MapsTheArgumentsToOneAction) {
  using Kind = StartupAction::Kind;
  struct Case {
    Args args;
    Kind kind;
    std::string archiveName;
    std::string path;
  };
  const Case cases[] = {
      {{}, Kind::None, "", ""},
      {{"C:\\x.kbp"}, Kind::AnalyseArchive, "C:\\x.kbp", ""},
      // A switch alone is a single argument: an archive path.
      {{"/d"}, Kind::AnalyseArchive, "/d", ""},
      {{"/c"}, Kind::AnalyseArchive, "/c", ""},
      {{"/d", "C:\\x.kbp"}, Kind::AnalyseArchive, "C:\\x.kbp", ""},
      {{"/e", "C:\\x.kbp"}, Kind::MakeSelfExtractor, "C:\\x.kbp", ""},
      {{"/c", "C:\\work\\photos"}, Kind::CompressPath, "C:\\work\\photos.kbp", "C:\\work\\photos"},
      {{"/c", "C:\\work\\a.txt"}, Kind::CompressPath, "C:\\work\\a.txt.kbp", "C:\\work\\a.txt"},
      {{"/c", "C:\\"}, Kind::CompressPath, "C:\\.kbp", "C:\\"},
      {{"/c", "C:\\x", "/d", "y"}, Kind::CompressPath, "C:\\x.kbp", "C:\\x"},
      {{"/d", "C:\\x.kbp", "more"}, Kind::AnalyseArchive, "C:\\x.kbp", ""},
      {{"/C", "C:\\x"}, Kind::None, "", ""},
      {{"/D", "C:\\x.kbp"}, Kind::None, "", ""},
      {{"/E", "C:\\x.kbp"}, Kind::None, "", ""},
      {{"-d", "C:\\x.kbp"}, Kind::None, "", ""},
      {{"/d ", "C:\\x.kbp"}, Kind::None, "", ""},
      {{"a.kbp", "b.kbp"}, Kind::None, "", ""},
  };
  for (const Case& c : cases) {
    StartupAction a = ChooseStartupAction(c.args);
    std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(a.kind, c.kind) << what;
    EXPECT_EQ(a.archiveName, c.archiveName) << what;
    EXPECT_EQ(a.path, c.path) << what;
  }
}

TEST(ChooseStartupAction, ReadsTheRegisteredFolderCommand) {
  StartupAction a = ChooseStartupAction(SplitArgs(
      "\"C:\\Tools\\archiver.exe\" \"/c\" \"C:\\My Docs\\\"", win::IsCp949LeadByte));
  EXPECT_EQ(a.kind, StartupAction::Kind::CompressPath);
  EXPECT_EQ(a.path, "C:\\My Docs\\");
  EXPECT_EQ(a.archiveName, "C:\\My Docs\\.kbp");
}

}  // namespace
}  // namespace archiver
