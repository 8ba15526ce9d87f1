#include "DecimalText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kbp {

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
      if (i >= 0)
        ++kept[i];
      else
        kept.insert(kept.begin(), '1');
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

std::string RatioText(double percent, char decimal) {
  return FormatTwoDecimals(percent, false, ',', decimal) + " %";
}

}  // namespace kbp
