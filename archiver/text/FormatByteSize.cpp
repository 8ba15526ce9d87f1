/*
 * Turns sizes and rates into display text: FormatByteSize scales the value and picks a unit,
 * FormatRatio adds a percent sign, and both get their digits from FormatTwoDecimals. The locale's
 * separators are cached on first use, so later changes to the user's settings go unseen until a
 * restart.
 */
#include "archiver/text/FormatByteSize.h"

#include <windows.h>

#include "archive/DecimalText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace archiver {

namespace {

const char* const kUnits[] = {" Bytes", " KBytes", " MBytes", " GBytes", " TBytes", " PBytes"};

struct Separators {
  char thousands = ',';
  char decimal = '.';
};

// The user's separators, read once (as the program's format settings are).
const Separators& LocaleSeparators() {
  static const Separators s = [] {
    Separators r;
    char buf[8];
    // The returned length counts the terminating zero, so above 1 means a real character; a
    // failure or an empty separator keeps the default.
    if (::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buf, sizeof buf) > 1)
      r.thousands = buf[0];
    if (::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, sizeof buf) > 1)
      r.decimal = buf[0];
    return r;
  }();
  return s;
}

}  // namespace

std::string FormatTwoDecimals(double value, bool grouping, char thousands, char decimal) {
  return kbp::FormatTwoDecimals(value, grouping, thousands, decimal);
}

std::string FormatTwoDecimals(double value, bool grouping) {
  const Separators& s = LocaleSeparators();
  return FormatTwoDecimals(value, grouping, s.thousands, s.decimal);
}

std::string FormatByteSize(double Value, int level) {
  // Exactly 1024 is not divided: with the default separators it shows as "1,024.00 Bytes", while
  // 1536 becomes "1.50 KBytes".
  while (Value > 1024) {
    Value /= 1024;
    ++level;
  }
  std::string text = FormatTwoDecimals(Value, true);
  if (level >= 0 && level < 6) text += kUnits[level];
  return text;
}

std::string FormatRatio(double percent) { return FormatTwoDecimals(percent, false) + " %"; }

}  // namespace archiver
