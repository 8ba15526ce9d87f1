// Turning an entry's real name (the extension block's UTF-8 path, '/' between names) and its
// index path into the path a reader writes: name by name, the real name where the reader's
// system can hold it and it passes the checks, the index's name (the substitute) where not.
// Both paths must have the same number of names, or the real one is not used at all: a name
// from the extension block never adds, drops or moves a folder.
//
// Header-only templates, for the stub's fixed buffers (wchar_t) as for kbp's UTF-8 (char).
#pragma once

#include <cstddef>
#include <cstdint>

#include "EntryPath.h"
#include "WindowsName.h"

namespace kbp {

// Strict UTF-8 to UTF-16 units of type C: no overlong form, no surrogate, nothing past
// U+10FFFF, no cut sequence. False also when the result does not fit into `cap` units.
template <class C>
bool DecodeUtf8(const char* text, size_t size, C* out, size_t cap, size_t* written) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t n = 0;
  for (size_t i = 0; i < size;) {
    uint32_t c = s[i];
    size_t more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2
                                : (c & 0xF8) == 0xF0 ? 3 : 4;
    if (more == 4 || more > size - i - 1) return false;
    if (more > 0) c &= 0x3Fu >> more;
    for (size_t k = 1; k <= more; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (s[i + k] & 0x3Fu);
    }
    static const uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += more + 1;
    if (c >= 0x10000) {
      if (cap - n < 2) return false;
      c -= 0x10000;
      out[n++] = static_cast<C>(0xD800 + (c >> 10));
      out[n++] = static_cast<C>(0xDC00 + (c & 0x3FF));
    } else {
      if (cap - n < 1) return false;
      out[n++] = static_cast<C>(c);
    }
  }
  *written = n;
  return true;
}

// Whether a name of the real path may be written on Windows: one Windows can hold (no
// separator, reserved character, control character, trailing dot or space, device name, dot
// name).
template <class C>
bool WindowsCanHold(const C* name, size_t size) {
  static_assert(sizeof(C) == 2, "UTF-16 units");
  return CheckWindowsName(reinterpret_cast<const char16_t*>(name), size) == NameProblem::None;
}

// Whether a name of the real path (UTF-8 bytes) may be written on a POSIX system: not empty,
// not "." or "..", no '/', no control character.
inline bool PosixCanHold(const char* name, size_t size) {
  if (size == 0 || (size == 1 && name[0] == '.') ||
      (size == 2 && name[0] == '.' && name[1] == '.'))
    return false;
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '/' || c < 32 || c == 127) return false;
  }
  return true;
}

// Joins, name by name, the real name where `canHold` says so and the index's name otherwise,
// with `separator` between them. `index` is separated by '\' or '/', `real` by '/' only. False,
// with nothing useful in `out`, when the two have different numbers of names or the result does
// not fit into `cap` units; the caller then writes the index path as it stands.
template <class C>
bool MergeRealPath(const C* index, size_t indexSize, const C* real, size_t realSize,
                   bool (*canHold)(const C*, size_t), C separator, C* out, size_t cap,
                   size_t* written) {
  size_t n = 0, i = 0, r = 0;
  for (;;) {
    size_t iEnd = i, rEnd = r;
    while (iEnd < indexSize && index[iEnd] != C('\\') && index[iEnd] != C('/')) ++iEnd;
    while (rEnd < realSize && real[rEnd] != C('/')) ++rEnd;
    const bool takeReal = canHold(real + r, rEnd - r);
    const C* name = takeReal ? real + r : index + i;
    const size_t length = takeReal ? rEnd - r : iEnd - i;
    if (cap - n < length) return false;
    for (size_t k = 0; k < length; ++k) out[n++] = name[k];
    const bool indexDone = iEnd == indexSize, realDone = rEnd == realSize;
    if (indexDone != realDone) return false;
    if (indexDone) break;
    if (cap - n < 1) return false;
    out[n++] = separator;
    i = iEnd + 1;
    r = rEnd + 1;
  }
  *written = n;
  return true;
}

// The path a Windows reader writes for an entry whose line has a real name: `path` holds the
// index path (`*size` UTF-16 units, checked already) and becomes the merged one (MergeRealPath,
// '\' between names) when the real name is sound UTF-8 of as many names and the result passes
// the entry-path checks; otherwise it stays as it is. `scratch` holds 2 * `cap` units.
template <class C>
void TakeWindowsRealName(const char* real, size_t realSize, C* path, size_t* size, size_t cap,
                         C* scratch) {
  C* decoded = scratch;
  C* merged = scratch + cap;
  size_t m = 0, k = 0;
  if (realSize == 0 || !DecodeUtf8(real, realSize, decoded, cap, &m) ||
      !MergeRealPath<C>(path, *size, decoded, m, WindowsCanHold<C>, C('\\'), merged, cap, &k) ||
      CheckEntryPath(merged, k) != PathProblem::None)
    return;
  for (size_t i = 0; i < k; ++i) path[i] = merged[i];
  *size = k;
}

}  // namespace kbp
