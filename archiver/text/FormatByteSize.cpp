#include "archiver/text/FormatByteSize.h"

#include <windows.h>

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
  if (!std::isfinite(value)) return value != value ? "NAN" : (value < 0 ? "-INF" : "INF");
  // The value's decimal form to 18 significant digits: d.ddddddddddddddddde+X.
  char form[40];
  std::snprintf(form, sizeof form, "%.17e", std::fabs(value));
  std::string digits;
  digits += form[0];
  digits.append(form + 2, 17);
  int exponent = std::atoi(form + 20);

  // Keep the digits down to the second decimal; round there, halves away from zero.
  int keep = exponent + 3;  // integer digits (exponent + 1) and two decimals
  std::string kept;         // the value times 100, as digits
  if (keep >= static_cast<int>(digits.size())) {
    kept = digits + std::string(keep - digits.size(), '0');
  } else if (keep >= 0) {
    kept = digits.substr(0, keep);
    if (digits[keep] >= '5') {
      int i = keep - 1;
      while (i >= 0 && kept[i] == '9') kept[i--] = '0';
      if (i >= 0) ++kept[i];
      else kept.insert(kept.begin(), '1');
    }
  }
  while (kept.size() < 3) kept.insert(kept.begin(), '0');

  std::string integer = kept.substr(0, kept.size() - 2);
  size_t lead = integer.find_first_not_of('0');
  integer = lead == std::string::npos ? "0" : integer.substr(lead);
  std::string decimals = kept.substr(kept.size() - 2);

  std::string text;
  bool zero = integer == "0" && decimals == "00";
  if (value < 0 && !zero) text += '-';
  for (size_t i = 0; i < integer.size(); ++i) {
    if (grouping && i > 0 && (integer.size() - i) % 3 == 0) text += thousands;
    text += integer[i];
  }
  text += decimal;
  text += decimals;
  return text;
}

std::string FormatTwoDecimals(double value, bool grouping) {
  const Separators& s = LocaleSeparators();
  return FormatTwoDecimals(value, grouping, s.thousands, s.decimal);
}

std::string FormatByteSize(double Value, int level) {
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
