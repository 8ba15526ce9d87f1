// Substitute names in the index for names it cannot hold, and the way back: the real name where
// a reader's system can hold it, the substitute where not.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/EntryPath.h"
#include "archive/RealName.h"
#include "archive/SubstituteNames.h"

namespace kbp {
namespace {

// Stands for code page 949 here: ASCII and the Hangul syllables.
bool AsciiOrHangul(char32_t c) { return c < 0x80 || (c >= 0xAC00 && c <= 0xD7A3); }

// Two UTF-16 units but one character, so it becomes a single '_'; the six characters of kThai
// become six.
const std::u16string kEmoji = u"\U0001F600";
const std::u16string kThai = u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35";

std::string Narrow(const std::u16string& s) { return Utf16ToUtf8(s); }

// Each name is a single name, not a path, which is why a backslash from Posix is replaced. The
// source matters too: the colon in a:b.txt stays for Windows, while the one in a:b*c?.txt becomes
// '_' for Posix.
TEST(SubstituteNames, Names) {
  struct Case {
    std::u16string name;
    NameSource source;
    std::u16string substitute;
  };
  // The dot, blank and dot that end "trailing. ." give one '_' each. A device name is kept and
  // gets '_' in front instead, even when a blank and an extension follow it.
  const Case cases[] = {
      {u"plain.txt", NameSource::Posix, u"plain.txt"},
      {u"\uD55C\uAE00.txt", NameSource::Posix, u"\uD55C\uAE00.txt"},  // Korean stays
      {kEmoji + u".txt", NameSource::Windows, u"_.txt"},              // one character, one '_'
      {kThai, NameSource::Windows, u"______"},
      {u"a:b*c?.txt", NameSource::Posix, u"a_b_c_.txt"},
      {u"a:b.txt", NameSource::Windows, u"a:b.txt"},  // Windows gives no such name anyway
      {u"back\\slash", NameSource::Posix, u"back_slash"},
      {u"tab\there", NameSource::Posix, u"tab_here"},
      {u"trailing. .", NameSource::Posix, u"trailing___"},
      {u"CON", NameSource::Posix, u"_CON"},
      {u"nul .txt", NameSource::Posix, u"_nul .txt"},
      {u"lone\xD800", NameSource::Posix, u"lone_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    const std::u16string s = SubstituteName(c.name, c.source, AsciiOrHangul);
    EXPECT_EQ(Narrow(s), Narrow(c.substitute));
    if (c.source == NameSource::Posix)
      EXPECT_EQ(CheckEntryPath(s.data(), s.size()), PathProblem::None);
  }
}

// All paths are added before the first IndexPath call, because a later entry can already own a
// substitute: _.TXT, added third, keeps its name, so the first two paths get (2) and (3).
TEST(SubstituteNames, CountersWhereSubstitutesMeet) {
  IndexNames names(NameSource::Posix, AsciiOrHangul);
  const std::vector<std::u16string> paths = {
      kEmoji + u".txt",           // "_.txt" is taken by a later entry as it is
      u"\U0001F601.txt",          //
      u"_.TXT",                   // the same name to Windows
      kEmoji,                     // a folder: its files follow it
      kEmoji + u"\\" + kEmoji,    //
      u"\U0001F601\\x",           // another folder that would also be "_"
      u"a:b",                     //
      u"a_b (2)",                 // taken as it is: the counter goes past it
      u"a?b",                     //
  };
  for (const auto& p : paths) names.Add(p);
  // Names compete only within their own folder, so _\_ needs no counter. For a?b, a_b has gone to
  // a:b and a_b (2) is taken as it is, which leaves (3).
  const std::vector<std::u16string> expected = {
      u"_ (2).txt", u"_ (3).txt", u"_.TXT", u"_", u"_\\_", u"_ (2)\\x", u"a_b", u"a_b (2)",
      u"a_b (3)",
  };
  // The two lists are matched by position, so a new path needs its expected name at the same
  // place.
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(Narrow(paths[i]));
    const std::u16string index = names.IndexPath(paths[i]);
    EXPECT_EQ(Narrow(index), Narrow(expected[i]));
    EXPECT_EQ(CheckEntryPath(index.data(), index.size()), PathProblem::None);
  }
  EXPECT_EQ(names.IndexPath(u"never added"), u"");
}

// A failed step comes back as text starting with '<', which no Windows name can hold, so the
// caller can tell it from a path.
std::u16string MergeForWindows(const std::u16string& index, const std::string& real) {
  char16_t wide[64], out[128];
  size_t n = 0, written = 0;
  if (!DecodeUtf8(real.data(), real.size(), wide, 64, &n)) return u"<not UTF-8>";
  if (!MergeRealPath<char16_t>(index.data(), index.size(), wide, n, WindowsCanHold<char16_t>,
                               u'\\', out, 128, &written))
    return u"<index path>";
  return std::u16string(out, written);
}

// The index path has backslashes here too; '/' is the separator written to the result.
std::string MergeForPosix(const std::string& index, const std::string& real) {
  char out[128];
  size_t written = 0;
  if (!MergeRealPath<char>(index.data(), index.size(), real.data(), real.size(), PosixCanHold,
                           '/', out, sizeof out, &written))
    return "<index path>";
  return std::string(out, written);
}

TEST(RealNames, TakenNameByNameWhereTheSystemCanHoldThem) {
  const std::string emoji = Narrow(kEmoji), thai = Narrow(kThai);
  struct Case {
    const char* what;
    std::string index;
    std::string real;
    std::string windows;  // the path the Windows programs write
    std::string posix;    // the path kbp x writes
  };
  // The merge goes name by name: for ../x the first name is refused and stays _, while x is still
  // taken. The number of names must agree: a//b counts as three against two, so the whole merge
  // fails.
  const Case cases[] = {
      {"emoji", "_\\_.txt", emoji + "/" + emoji + ".txt", emoji + "\\" + emoji + ".txt",
       emoji + "/" + emoji + ".txt"},
      {"Thai", "______", thai, thai, thai},
      {"colon from Linux", "d\\a_b", "d/a:b", "d\\a_b", "d/a:b"},
      {"dot dot", "_\\x", "../x", "_\\x", "_/x"},
      {"backslash in a name", "a_b", "..\\evil", "a_b", "..\\evil"},
      {"drive", "_\\x", "C:/x", "_\\x", "C:/x"},
      {"absolute", "x", "/x", "<index path>", "<index path>"},  // two names against one
      {"more names", "x", "a/x", "<index path>", "<index path>"},
      {"empty name", "a\\b", "a//b", "<index path>", "<index path>"},
      {"device", "_CON", "CON", "_CON", "CON"},
      {"control character", "a_", "a\x01", "a_", "a_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Widens byte by byte, which is right only while the index strings are ASCII.
    std::u16string index16(c.index.begin(), c.index.end());
    const std::u16string windows = MergeForWindows(index16, c.real);
    EXPECT_EQ(Narrow(windows), c.windows);
    if (c.windows[0] != '<')
      EXPECT_EQ(CheckEntryPath(windows.data(), windows.size()), PathProblem::None);
    EXPECT_EQ(MergeForPosix(c.index, c.real), c.posix);
  }
}

TEST(RealNames, StrictUtf8) {
  // In order: '/' spread over two bytes and over three, the surrogate D800, 110000 (past the last
  // code point, 10FFFF), a four-byte sequence cut after three, a continuation byte without a lead,
  // and a byte UTF-8 never uses.
  const char* bad[] = {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                       "\xF0\x9F\x98", "\x80", "\xFF"};
  char16_t out[8];
  size_t n = 0;
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    EXPECT_FALSE(DecodeUtf8(b, std::strlen(b), out, 8, &n));
  }
  // Three UTF-16 units, two of them the emoji's, so they fit in 8 but not in 2.
  const std::string emoji = Narrow(kEmoji) + "a";
  ASSERT_TRUE(DecodeUtf8(emoji.data(), emoji.size(), out, 8, &n));
  EXPECT_EQ(std::u16string(out, n), kEmoji + u"a");
  EXPECT_FALSE(DecodeUtf8(emoji.data(), emoji.size(), out, 2, &n));  // does not fit
}

}  // namespace
}  // namespace kbp
