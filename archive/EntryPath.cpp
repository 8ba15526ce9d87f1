#include "EntryPath.h"

namespace kbp {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension ("nul.txt"). Windows ignores
// spaces at the end of the name part, so "nul .txt" is the device as well.
bool IsDeviceName(const char* p, size_t n) {
  size_t base = 0;
  while (base < n && p[base] != '.') ++base;
  while (base > 0 && p[base - 1] == ' ') --base;
  auto is = [&](const char* name) {
    size_t k = 0;
    for (; name[k]; ++k)
      if (k >= base || Upper(p[k]) != name[k]) return false;
    return k == base;
  };
  if (is("CON") || is("PRN") || is("AUX") || is("NUL")) return true;
  if (base == 4 && p[3] >= '1' && p[3] <= '9') {
    char a = Upper(p[0]), b = Upper(p[1]), c = Upper(p[2]);
    if ((a == 'C' && b == 'O' && c == 'M') || (a == 'L' && b == 'P' && c == 'T')) return true;
  }
  return false;
}

PathProblem CheckComponent(const char* p, size_t n) {
  if (n == 0) return PathProblem::Empty;
  if ((n == 1 && p[0] == '.') || (n == 2 && p[0] == '.' && p[1] == '.'))
    return PathProblem::DotComponent;
  if (p[n - 1] == '.' || p[n - 1] == ' ') return PathProblem::TrailingDotSpace;
  if (IsDeviceName(p, n)) return PathProblem::DeviceName;
  return PathProblem::None;
}

}  // namespace

PathProblem CheckEntryPath(Span path) {
  if (path.size == 0) return PathProblem::Empty;
  if (IsSeparator(path[0])) return PathProblem::Absolute;  // also "\\server", "\\?\", "\\.\"
  // Byte tests are character tests here: in code page 949 no trail byte is a separator, a
  // colon, a dot, a space or a control character.
  size_t start = 0;
  for (size_t i = 0; i <= path.size; ++i) {
    if (i < path.size) {
      unsigned char c = static_cast<unsigned char>(path[i]);
      if (c < 32) return PathProblem::ControlChar;
      if (c == ':') return PathProblem::Colon;
      if (!IsSeparator(path[i])) continue;
    }
    if (PathProblem p = CheckComponent(path.data + start, i - start); p != PathProblem::None)
      return p;
    start = i + 1;
  }
  return PathProblem::None;
}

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
