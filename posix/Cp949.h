// Exact conversion between the names of this system (UTF-8) and the archive's code page 949,
// through iconv. Nothing is replaced by a look-alike or dropped: a text with a character that
// has no exact form on the other side fails, and every conversion is read back and compared,
// so that a converter's mapping that does not come back unchanged fails too.
#pragma once

#include <string>
#include <string_view>

namespace posix {

bool Utf8ToCp949(std::string_view utf8, std::string* cp949);
bool Cp949ToUtf8(std::string_view cp949, std::string* utf8);
// Code page 949 to UTF-16 (the form the entry-path check reads).
bool Cp949ToUtf16(std::string_view cp949, std::u16string* utf16);
bool Utf8ToUtf16(std::string_view utf8, std::u16string* utf16);

}  // namespace posix
