// Numbers with two decimals, as the index's ratio field and the size texts show them.
#pragma once

#include <string>

namespace kbp {

// The value with exactly two decimals, rounded on its 18-digit decimal form with halves away
// from zero; with digit groups of three when `grouping` is set, with the separators given.
std::string FormatTwoDecimals(double value, bool grouping, char thousands, char decimal);

// The ratio field of a FILE line: the compression rate in percent as "##0.00 %", with the
// decimal separator given.
std::string RatioText(double percent, char decimal = '.');

}  // namespace kbp
