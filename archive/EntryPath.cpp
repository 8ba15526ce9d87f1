#include "EntryPath.h"

#include <type_traits>

namespace kbp {

namespace {

// The rules are written once over the code unit: char for the code page 949 bytes, char16_t or
// wchar_t for the UTF-16 form. In code page 949 no trail byte is a separator, a colon, a dot, a
// space or a control character, so the byte tests are character tests there too.
template <typename C>
unsigned Unit(C c) {
  return static_cast<unsigned>(static_cast<typename std::make_unsigned<C>::type>(c));
}

template <typename C>
bool IsSeparator(C c) { return c == C('\\') || c == C('/'); }

unsigned UpperAscii(unsigned c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// The devices' names; '#' stands for a digit 0-9 or a superscript 1, 2 or 3.
const char* const kDeviceNames[] = {"CON", "PRN", "AUX", "NUL", "COM#", "LPT#",
                                    "CONIN$", "CONOUT$", "CLOCK$"};

template <typename C>
bool IsDigitForDevice(C c) {
  unsigned u = Unit(c);
  if (u >= '0' && u <= '9') return true;
  // The superscript digits exist only as UTF-16 characters; in code page 949 bytes, 0xB9 and
  // 0xB2 are lead bytes, never characters of their own.
  return sizeof(C) > 1 && (u == 0xB9 || u == 0xB2 || u == 0xB3);
}

// A device name with or without an extension ("nul.txt"). Windows ignores spaces at the end of
// the name part, so "nul .txt" is the device as well.
template <typename C>
bool IsDeviceName(const C* p, size_t n) {
  size_t base = 0;
  while (base < n && p[base] != C('.')) ++base;
  while (base > 0 && p[base - 1] == C(' ')) --base;
  for (const char* name : kDeviceNames) {
    size_t k = 0;
    for (; name[k] && k < base; ++k) {
      if (name[k] == '#' ? !IsDigitForDevice(p[k])
                         : UpperAscii(Unit(p[k])) != static_cast<unsigned char>(name[k]))
        break;
    }
    if (name[k] == 0 && k == base) return true;
  }
  return false;
}

template <typename C>
PathProblem CheckComponent(const C* p, size_t n) {
  if (n == 0) return PathProblem::Empty;
  if ((n == 1 && p[0] == C('.')) || (n == 2 && p[0] == C('.') && p[1] == C('.')))
    return PathProblem::DotComponent;
  if (p[n - 1] == C('.') || p[n - 1] == C(' ')) return PathProblem::TrailingDotSpace;
  if (IsDeviceName(p, n)) return PathProblem::DeviceName;
  return PathProblem::None;
}

template <typename C>
PathProblem Check(const C* path, size_t size) {
  if (size == 0) return PathProblem::Empty;
  if (IsSeparator(path[0])) return PathProblem::Absolute;  // also "\\server", "\\?\", "\\.\"
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i < size) {
      unsigned c = Unit(path[i]);
      if (c < 32) return PathProblem::ControlChar;
      if (c == ':') return PathProblem::Colon;
      if (!IsSeparator(path[i])) continue;
    }
    if (PathProblem p = CheckComponent(path + start, i - start); p != PathProblem::None) return p;
    start = i + 1;
  }
  return PathProblem::None;
}

}  // namespace

PathProblem CheckEntryPath(Span path) { return Check(path.data, path.size); }
PathProblem CheckEntryPath(const char16_t* path, size_t length) { return Check(path, length); }
PathProblem CheckEntryPath(const wchar_t* path, size_t length) { return Check(path, length); }

const char* DescribePathProblem(PathProblem p) {
  switch (p) {
    case PathProblem::None: return "a plain relative path";
    case PathProblem::Empty: return "an empty path or path component";
    case PathProblem::Absolute: return "an absolute, UNC or device path";
    case PathProblem::Colon: return "a drive letter or stream name";
    case PathProblem::DotComponent: return "a '.' or '..' component";
    case PathProblem::TrailingDotSpace: return "a name ending in a dot or a space";
    case PathProblem::ControlChar: return "a control character";
    case PathProblem::DeviceName: return "a reserved device name";
  }
  return "a refused path";
}

}  // namespace kbp
