// The one order of the names in a folder, on Windows and on Linux alike: the order in which NTFS
// lists a folder. Two names are compared by their UTF-16 code units after each code unit is
// upper-cased on its own, as NTFS compares names through its upper-case table.
//
// The upper-case table is ours, the same on both sides (UpperCaseTable.inc): Unicode's simple
// upper-case mapping (one code point to one code point, no language rules: 'i' gives 'I', the
// dotless 'ı' gives 'I' too, 'ß' stays 'ß') for every code point of the Basic Multilingual Plane
// whose upper case is in that plane. Surrogate code units (the two halves of a character beyond
// that plane) and every unmapped code unit stay as they are. The volume's own table is not read:
// it is made by the system that formatted the volume and may differ in a few rare letters, and
// the two programs must agree whatever disk they run on.
//
// Names equal in that comparison ("a.txt" and "A.txt", which NTFS keeps apart only when told to)
// are then ordered by their code units as they are, so that the order is total.
#pragma once

#include <string>

namespace engine {

// The code unit in upper case by the table above.
char16_t UpperCase(char16_t unit);

// True when `a` comes before `b` in the order above.
bool NameBefore(const std::u16string& a, const std::u16string& b);

// A name in UTF-8 (as Linux gives it) as UTF-16 code units for the order. Bytes that are not
// UTF-8 each become one lone low surrogate 0xDC00 + byte, which no valid name gives: such a name
// (left out later, as it has no exact form in the archive) still has one fixed place.
std::u16string OrderName(const std::string& utf8);

}  // namespace engine
