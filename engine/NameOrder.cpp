/*
 * Gives names one total order that does not depend on the system or its locale. OrderName turns
 * UTF-8 bytes into UTF-16 code units, and NameBefore compares two such strings, first folded
 * through UpperCase and then as they are. UpperCase looks units up in a constant table, so nothing
 * here keeps state between calls.
 */
#include "engine/NameOrder.h"

#include <algorithm>
#include <iterator>

namespace engine {

namespace {

struct CasePair {
  char16_t unit;
  char16_t upper;
};

// The rows must be in ascending order of `unit`, since UpperCase searches them by halves.
const CasePair kUpperCase[] = {
#include "engine/UpperCaseTable.inc"
};

// Compares the upper-cased forms only.
int CompareFolded(const std::u16string& a, const std::u16string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = UpperCase(a[i]), y = UpperCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With one name a prefix of the other, the shorter comes first: "ab" before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

char16_t UpperCase(char16_t unit) {
  if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
  const CasePair* end = std::end(kUpperCase);
  const CasePair* p = std::lower_bound(std::begin(kUpperCase), end, unit,
                                       [](const CasePair& c, char16_t u) { return c.unit < u; });
  return p != end && p->unit == unit ? p->upper : unit;
}

bool NameBefore(const std::u16string& a, const std::u16string& b) {
  const int folded = CompareFolded(a, b);
  // On a tie "A.txt" (0x41) comes before "a.txt" (0x61). Identical names give false both ways, as
  // std::sort requires.
  return folded != 0 ? folded < 0 : a < b;
}

std::u16string OrderName(const std::string& utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // Length 0 marks a byte that cannot start a character. 0xC0 and 0xC1 are among them because
    // they could only begin overlong forms, so two-byte sequences need no range check below.
    size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
                                  : lead >= 0xE0 && lead <= 0xEF   ? 3
                                  : lead >= 0xF0 && lead <= 0xF4   ? 4
                                                                   : 0;
    char32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    bool valid = length != 0 && i + length <= n;
    for (size_t k = 1; valid && k < length; ++k) {
      const unsigned char c = static_cast<unsigned char>(utf8[i + k]);
      valid = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8 either.
    if (valid && length == 3) valid = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF);
    if (valid && length == 4) valid = cp >= 0x10000 && cp <= 0x10FFFF;
    if (!valid) {
      // Only one byte is consumed, and decoding resumes at the next: E2 82 41 gives 0xDCE2,
      // 0xDC82, then 'A'.
      out.push_back(static_cast<char16_t>(0xDC00 + lead));
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
      // 0x200, give 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return out;
}

}  // namespace engine
