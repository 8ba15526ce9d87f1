// Numbers as the list shows them.
#pragma once

#include <string>

namespace archiver {

// A byte count as size text: divided by 1024 while it is above 1024, formatted "#,##0.00" and
// followed by the unit of that level (" Bytes" to " PBytes"; none from level 6 on).
std::string FormatByteSize(double Value, int level = 0);

// A compression rate in percent as "##0.00 %" (the value is not scaled).
std::string FormatRatio(double percent);

// The value with exactly two decimals, rounded on its 18-digit decimal form with halves away
// from zero; with digit groups of three when `grouping` is set. The separators are the ones
// of the user's locale.
std::string FormatTwoDecimals(double value, bool grouping);
// The same with the separators given (the locale-free core).
std::string FormatTwoDecimals(double value, bool grouping, char thousands, char decimal);

}  // namespace archiver
