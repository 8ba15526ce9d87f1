/*
 * Converts between UTF-16 and code page 949 in caller-supplied buffers, refusing whatever would
 * not convert exactly. ToCp949 proves its result by decoding it again and comparing it with the
 * input. Cp949Path builds on FromCp949 and adds the terminator that the raw forms leave out.
 */
#include "Text.h"

#include <windows.h>

#include <climits>

#include "LeadByte.h"

namespace win {

namespace {

// The longest text converted in one call; longer ones are refused.
constexpr size_t kMaxConvert = INT_MAX / 4;

}  // namespace

bool ToCp949(const wchar_t* wide, size_t n, char* out, size_t cap, size_t* written) {
  *written = 0;
  // The system calls reject a length of zero, so empty text is answered here.
  if (n == 0) return true;
  if (n > kMaxConvert || cap == 0) return false;
  BOOL usedDefault = FALSE;
  int got = ::WideCharToMultiByte(kArchiveCodePage, WC_NO_BEST_FIT_CHARS, wide,
                                  static_cast<int>(n), out,
                                  static_cast<int>(cap < kMaxConvert ? cap : kMaxConvert),
                                  nullptr, &usedDefault);
  if (got <= 0 || usedDefault) return false;
  // Read back: a character that came out as anything but itself (a look-alike that a converter
  // still chose, or a lone surrogate) fails here.
  wchar_t back[256];
  size_t pos = 0;
  for (int i = 0; i < got;) {
    int lead = IsCp949LeadByte(static_cast<unsigned char>(out[i])) ? 2 : 1;
    if (i + lead > got) return false;
    // Decoding one character at a time ties each to its own input unit: bytes 41 B0 A1 are read as
    // 1 + 2 bytes and must give back U+0041, then U+AC00.
    int m = ::MultiByteToWideChar(kArchiveCodePage, MB_ERR_INVALID_CHARS, out + i, lead, back,
                                  static_cast<int>(sizeof back / sizeof back[0]));
    if (m != 1 || pos >= n || back[0] != wide[pos]) return false;
    ++pos;
    i += lead;
  }
  if (pos != n) return false;
  *written = static_cast<size_t>(got);
  return true;
}

bool FromCp949(const char* bytes, size_t n, wchar_t* out, size_t cap, size_t* written) {
  *written = 0;
  if (n == 0) return true;
  if (n > kMaxConvert || cap == 0) return false;
  int got = ::MultiByteToWideChar(kArchiveCodePage, MB_ERR_INVALID_CHARS, bytes,
                                  static_cast<int>(n), out,
                                  static_cast<int>(cap < kMaxConvert ? cap : kMaxConvert));
  if (got <= 0) return false;
  *written = static_cast<size_t>(got);
  return true;
}

Cp949Path::Cp949Path(const char* path) {
  size_t n = 0;
  while (path[n]) ++n;
  size_t written = 0;
  // One element is held back for the terminator. Code page 949 never yields more units than bytes,
  // so a path that passes the length test fits, and a failed conversion means invalid bytes.
  constexpr size_t kCap = sizeof buffer_ / sizeof buffer_[0] - 1;
  if (n > kCap) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return;
  }
  if (!FromCp949(path, n, buffer_, kCap, &written)) {
    ::SetLastError(ERROR_INVALID_NAME);
    return;
  }
  buffer_[written] = 0;
  ok_ = true;
}

}  // namespace win
