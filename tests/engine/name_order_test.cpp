// The one order of names in a folder (NTFS's): upper-cased UTF-16 code units, then the code
// units as they are.
#include <gtest/gtest.h>

#include <string>

#include "engine/NameOrder.h"

namespace engine {
namespace {

// Writes each code unit as a decimal number with a space after it, so that a trace tells apart
// names that look alike.
std::string Hex(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += std::to_string(static_cast<unsigned>(c)) + " ";
  return out;
}

// One unit maps to exactly one unit. ß stays because its upper case is two letters, and halves of
// surrogate pairs stay too, so letters beyond U+FFFF are never folded.
TEST(NameOrder, UpperCaseBySimpleMapping) {
  struct Case {
    char16_t unit, upper;
  } cases[] = {
      {u'a', u'A'},       {u'z', u'Z'},       {u'A', u'A'},       {u'_', u'_'},
      {u'ä', u'Ä'},       {u'ÿ', u'Ÿ'},       {u'ω', u'Ω'},       {u'б', u'Б'},
      {u'ı', u'I'},       {u'ſ', u'S'},       {u'µ', 0x039C},       {u'ß', u'ß'},
      {u'ｚ', u'Ｚ'},     {u'가', u'가'},     {u'ᾳ', u'ᾼ'},       {0xD83D, 0xD83D},
      {0xDE00, 0xDE00},   {0xFFFF, 0xFFFF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<unsigned>(UpperCase(c.unit)), static_cast<unsigned>(c.upper))
        << static_cast<unsigned>(c.unit);
}

TEST(NameOrder, FirstComesBeforeSecond) {
  // Folded units are compared first: "a" against "_x" is 65 against 95, so the letter wins. Only
  // names equal after folding are settled by their own units, as "I" (0x49) before "ı" (0x131).
  struct Case {
    const char16_t* first;
    const char16_t* second;
    const char* why;
  } cases[] = {
      {u"a", u"B", "letters compared without case"},
      {u"B.txt", u"c.txt", "an upper-case letter does not come before all lower-case ones"},
      {u"a", u"_x", "'_' stands after the upper-case letters, not before the lower-case ones"},
      {u"abc", u"ABD", "case ignored up to the difference"},
      {u"ab", u"abc", "a prefix first"},
      {u"A.txt", u"a.txt", "equal without case: the code units decide"},
      {u"I", u"ı", "the dotless i folds to I; the code units decide"},
      {u"h", u"ı", "the dotless i sorts as I"},
      {u"б", u"Г", "Cyrillic folded: Б before Г, though г > Б unfolded"},
      {u"α", u"Β", "Greek folded"},
      {u"Ā", u"ÿ", "ÿ folds to Ÿ (U+0178), after Ā (U+0100)"},
      {u"à", u"ß", "ß has no single upper-case letter and stays"},
      {u"z", u"가", "Latin before Hangul"},
      {u"가나", u"가다", "Hangul by code unit"},
      {u"한글", u"한글a", "Korean prefix"},
      {u"\U0001F600", u"Ａ", "UTF-16 order: surrogates before U+E000 and above"},
      {u"\u00e9t\u00e9", u"\u00c9T\u00c9S", "accented letters folded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.why) + ": " + Hex(c.first) + "/ " + Hex(c.second));
    EXPECT_TRUE(NameBefore(c.first, c.second));
    // Asked both ways round, since the order must be strict: no two names may each come before the
    // other, and a name never comes before itself.
    EXPECT_FALSE(NameBefore(c.second, c.first));
  }
  EXPECT_FALSE(NameBefore(u"same", u"same"));
}

// A byte that is not part of valid UTF-8 becomes the unit 0xDC00 plus its value, so 0xFF gives
// 0xDCFF. In a malformed sequence every byte is turned on its own: the overlong C0 AF gives two
// units and never a '/'. Valid UTF-8 cannot yield a lone low surrogate, so such names do not fall
// together with well-formed ones.
TEST(NameOrder, OrderNameReadsUtf8AndKeepsBadBytesApart) {
  struct Case {
    std::string utf8;
    std::u16string units;
  } cases[] = {
      {"abc", u"abc"},
      {"\xed\x95\x9c\xea\xb8\x80", u"한글"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
      {"a\xff", {u'a', 0xDCFF}},
      {"\xc0\xaf", {0xDCC0, 0xDCAF}},                   // overlong '/'
      {"\xe2\x82", {0xDCE2, 0xDC82}},                   // cut short
      {"\xed\xa0\x80", {0xDCED, 0xDCA0, 0xDC80}},       // an encoded surrogate
      {"\xf4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80}},  // past U+10FFFF
      {"\xcf\x89x", u"ωx"},
  };
  for (const Case& c : cases) EXPECT_EQ(OrderName(c.utf8), c.units) << c.utf8;
}

}  // namespace
}  // namespace engine
