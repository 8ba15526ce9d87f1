// The entry-path check as a table: what may be written below the output folder and what not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/EntryPath.h"

namespace kbp {
namespace {

struct Case {
  std::string path;
  PathProblem expected;
};

TEST(EntryPath, Table) {
  using P = PathProblem;
  const Case cases[] = {
      // Plain relative paths, also with spaces, apostrophes, dots inside names, Korean (code
      // page 949) names and '/' between components.
      {"a.txt", P::None},
      {"dir\\sub\\file name.txt", P::None},
      {"Bob's file.tar.gz", P::None},
      {"\xBB\xE7\xC1\xF8\\\xB0\xA1.txt", P::None},
      {"...hidden", P::None},
      {"a..b", P::None},
      {".profile", P::None},
      {"dir/file.txt", P::None},
      {"CONSOLE.txt", P::None},
      {"COM10", P::None},
      {"LPT", P::None},
      {"xCON", P::None},
      {"nul_file", P::None},
      // Empty path or component.
      {"", P::Empty},
      {"a\\\\b", P::Empty},
      {"a//b", P::Empty},
      {"dir\\", P::Empty},
      {"dir/", P::Empty},
      // Absolute, UNC and device forms.
      {"\\a.txt", P::Absolute},
      {"/a.txt", P::Absolute},
      {"\\\\server\\share\\a.txt", P::Absolute},
      {"\\\\?\\C:\\a.txt", P::Absolute},
      {"\\\\.\\PhysicalDrive0", P::Absolute},
      {"//server/share", P::Absolute},
      // Any colon: drive letters, streams.
      {"C:\\a.txt", P::Colon},
      {"C:a.txt", P::Colon},
      {"a.txt:stream", P::Colon},
      {"a.txt::$DATA", P::Colon},
      {"dir\\b:c", P::Colon},
      // Dot components, split at both separators.
      {".", P::DotComponent},
      {"..", P::DotComponent},
      {"..\\a.txt", P::DotComponent},
      {"../a.txt", P::DotComponent},
      {"a\\..\\..\\b", P::DotComponent},
      {"a/../b", P::DotComponent},
      {"a\\.\\b", P::DotComponent},
      {"a\\..", P::DotComponent},
      // Names Windows would silently change.
      {"a.txt.", P::TrailingDotSpace},
      {"a.txt ", P::TrailingDotSpace},
      {"dir.\\a.txt", P::TrailingDotSpace},
      {"dir \\a.txt", P::TrailingDotSpace},
      {"...", P::TrailingDotSpace},
      // Control characters anywhere.
      {std::string("a\x01.txt"), P::ControlChar},
      {std::string("a\tb"), P::ControlChar},
      {std::string("dir\\a\x1F"), P::ControlChar},
      {std::string("a\0b", 3), P::ControlChar},
      // Device names, with any extension and in any case, in any component.
      {"CON", P::DeviceName},
      {"con", P::DeviceName},
      {"Prn.txt", P::DeviceName},
      {"AUX.tar.gz", P::DeviceName},
      {"nul", P::DeviceName},
      {"COM1", P::DeviceName},
      {"com9.log", P::DeviceName},
      {"LPT1", P::DeviceName},
      {"lpt9.txt", P::DeviceName},
      {"dir\\con.txt\\x", P::DeviceName},
      {"dir/NUL", P::DeviceName},
      // Spaces before the extension do not hide a device.
      {"nul .txt", P::DeviceName},
      {"CON  .log", P::DeviceName},
      {"com1 .txt", P::DeviceName},
      {"dir\\lpt9 .a.b", P::DeviceName},
      {"nul x.txt", P::None},
      // The devices with a digit 0, and the console and clock devices.
      {"COM0", P::DeviceName},
      {"lpt0.txt", P::DeviceName},
      {"CONIN$", P::DeviceName},
      {"conout$.txt", P::DeviceName},
      {"Clock$", P::DeviceName},
      {"dir\\CONIN$ .log", P::DeviceName},
      {"CONIN", P::None},
      {"CONOUT$x", P::None},
      {"CLOCK", P::None},
      {"COMx", P::None},
  };
  for (const Case& c : cases) {
    PathProblem got = CheckEntryPath(Span(c.path.data(), c.path.size()));
    EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.expected))
        << "\"" << c.path << "\": " << DescribePathProblem(got);
  }
}

// The UTF-16 form: the same rules on characters, with the superscript digits that only it can
// hold. Every case runs as char16_t and as wchar_t.
TEST(EntryPath, WideTable) {
  using P = PathProblem;
  struct WideCase {
    std::u16string path;
    PathProblem expected;
  };
  const WideCase cases[] = {
      {u"a.txt", P::None},
      {u"\uC0AC\uC9C4\\\uAC00.txt", P::None},  // 사진\가.txt
      {u"\u20A9secret.txt", P::None},              // a won sign is an ordinary character
      {u"COM\u2074", P::None},                       // superscript four is no device
      {u"COM\u00B9", P::DeviceName},
      {u"com\u00B2.txt", P::DeviceName},
      {u"LPT\u00B3", P::DeviceName},
      {u"lpt\u00B9 .log", P::DeviceName},
      {u"dir\\Lpt\u00B2\\x", P::DeviceName},
      {u"COM0", P::DeviceName},
      {u"LPT9.txt", P::DeviceName},
      {u"CONIN$", P::DeviceName},
      {u"CONOUT$.x", P::DeviceName},
      {u"clock$", P::DeviceName},
      {u"nul .txt", P::DeviceName},
      {u"\uFF23ON", P::None},                        // a fullwidth C is not an ASCII letter
      {u"", P::Empty},
      {u"a\\\\b", P::Empty},
      {u"\\a.txt", P::Absolute},
      {u"/a", P::Absolute},
      {u"C:a.txt", P::Colon},
      {u"a/../b", P::DotComponent},
      {u"..", P::DotComponent},
      {u"a.txt.", P::TrailingDotSpace},
      {u"\uAC00 \\b", P::TrailingDotSpace},
      {std::u16string(u"a\u0001b"), P::ControlChar},
      {std::u16string(u"a\0b", 3), P::ControlChar},
  };
  for (const WideCase& c : cases) {
    std::wstring wide(c.path.begin(), c.path.end());
    std::string shown;
    for (char16_t ch : c.path) shown += ch < 128 ? static_cast<char>(ch) : '?';
    EXPECT_EQ(static_cast<int>(CheckEntryPath(c.path.data(), c.path.size())),
              static_cast<int>(c.expected)) << "\"" << shown << "\" as char16_t";
    EXPECT_EQ(static_cast<int>(CheckEntryPath(wide.data(), wide.size())),
              static_cast<int>(c.expected)) << "\"" << shown << "\" as wchar_t";
  }
}

}  // namespace
}  // namespace kbp
