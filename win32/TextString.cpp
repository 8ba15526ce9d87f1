// The string forms of the conversions, for the archiver (the stub links only Text.cpp).
#include <windows.h>

#include <climits>

#include "LeadByte.h"
#include "Text.h"

namespace win {

namespace {
// Tested before the buffers are allocated, so an oversized text is refused without a huge
// allocation and the doubled size cannot overflow.
constexpr size_t kMaxConvert = INT_MAX / 4;
}  // namespace

bool ToCp949(std::wstring_view wide, std::string* out) {
  out->clear();
  if (wide.empty()) return true;
  if (wide.size() > kMaxConvert) return false;
  // At most two bytes per UTF-16 unit.
  std::string bytes(wide.size() * 2, '\0');
  size_t n = 0;
  if (!ToCp949(wide.data(), wide.size(), bytes.data(), bytes.size(), &n)) return false;
  bytes.resize(n);
  *out = std::move(bytes);
  return true;
}

bool HasExactCp949Form(char32_t c) {
  if (c < 0x80) return true;
  wchar_t units[2];
  size_t n = 1;
  if (c < 0x10000) {
    units[0] = static_cast<wchar_t>(c);
  } else {
    // U+1F600 less 0x10000 is 0xF600: its top bits 0x3D give 0xD83D, its low ten bits 0x200 give
    // 0xDE00.
    units[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    n = 2;
  }
  char out[8];
  size_t written = 0;
  return ToCp949(units, n, out, sizeof out, &written);
}

bool FromCp949(std::string_view bytes, std::wstring* out) {
  out->clear();
  if (bytes.empty()) return true;
  if (bytes.size() > kMaxConvert) return false;
  // At most one UTF-16 unit per byte.
  std::wstring wide(bytes.size(), L'\0');
  size_t n = 0;
  if (!FromCp949(bytes.data(), bytes.size(), wide.data(), wide.size(), &n)) return false;
  wide.resize(n);
  *out = std::move(wide);
  return true;
}

std::string Cp949OrMarked(std::wstring_view wide) {
  std::string out;
  if (ToCp949(wide, &out)) return out;
  out.clear();
  // Reached only when the whole text failed: each character is now converted alone, and one that
  // fails becomes '?' while the rest carries on.
  for (size_t i = 0; i < wide.size(); ++i) {
    std::string one;
    // A surrogate pair is tried as one character, so an emoji leaves one '?' and not two.
    size_t units = (i + 1 < wide.size() && IS_HIGH_SURROGATE(wide[i])) ? 2 : 1;
    if (!ToCp949(wide.substr(i, units), &one)) one = "?";
    out += one;
    i += units - 1;
  }
  return out;
}

std::wstring WideOrMarked(std::string_view bytes) {
  std::wstring out;
  if (FromCp949(bytes, &out)) return out;
  out.clear();
  for (size_t i = 0; i < bytes.size();) {
    size_t lead = IsCp949LeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
    // A lead byte at the very end has no partner; taken alone it fails to convert, so bytes 41 B0
    // give "A?".
    if (i + lead > bytes.size()) lead = 1;
    std::wstring one;
    if (!FromCp949(bytes.substr(i, lead), &one)) one = L"?";
    out += one;
    i += lead;
  }
  return out;
}

}  // namespace win
