/*
 * Converts entry names between code page 949 and UTF-8, for display, extraction and archiving.
 * Display has no failure: a path that does not convert is escaped byte by byte. Extraction checks
 * the stored path, splits it into components, then prefers the real name where it merges with that
 * path. Archiving refuses a name that has no exact code page form or that Windows cannot hold.
 */
#include "EntryNames.h"

#include <cstdio>

#include "archive/EntryPath.h"
#include "archive/RealName.h"
#include "archive/WindowsName.h"
#include "posix/Cp949.h"

namespace kbptool {

namespace {

// A backslash turns into a slash, so one in the result can only begin an escape: bytes 61 5C 01
// give a/\x01.
std::string Escaped(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c == '\\' ? '/' : c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown;
}

}  // namespace

std::string ShownPath(const std::string& cp949, bool* exact) {
  std::string utf8;
  bool ok = posix::Cp949ToUtf8(cp949, &utf8);
  // One control character is enough to have the whole path escaped.
  for (char c : utf8) ok = ok && static_cast<unsigned char>(c) >= 0x20;
  if (exact) *exact = ok;
  if (!ok) return Escaped(cp949);
  for (char& c : utf8)
    if (c == '\\') c = '/';
  return utf8;
}

bool TargetComponents(const std::string& cp949, std::vector<std::string>* components,
                      std::string* reason) {
  components->clear();
  std::u16string wide;
  std::string utf8;
  // UTF-16 serves the check below, UTF-8 the split; components stays empty when either step
  // refuses.
  if (!posix::Cp949ToUtf16(cp949, &wide) || !posix::Cp949ToUtf8(cp949, &utf8)) {
    *reason = "the path is not code page 949 text";
    return false;
  }
  if (kbp::PathProblem p = kbp::CheckEntryPath(wide.data(), wide.size());
      p != kbp::PathProblem::None) {
    *reason = std::string("the path is refused: ") + kbp::DescribePathProblem(p);
    return false;
  }
  // Both '\' and '/' separate components, as for the stub and the archiver. Neither byte is
  // ever part of a longer UTF-8 character.
  std::string part;
  for (char c : utf8) {
    if (c == '\\' || c == '/') {
      components->push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  // No separator follows the last component, so it is added here: a\b/c gives a, b and c.
  components->push_back(std::move(part));
  return true;
}

bool ExtractedComponents(const std::string& cp949, const std::string& realName,
                         std::vector<std::string>* components, std::string* reason) {
  if (!TargetComponents(cp949, components, reason)) return false;
  std::u16string wide;
  // The real name is optional: when it is empty or not UTF-8, the index path is used and the call
  // still succeeds.
  if (realName.empty() || !posix::Utf8ToUtf16(realName, &wide)) return true;
  std::string index;
  for (const std::string& c : *components) index += (index.empty() ? "" : "/") + c;
  std::string merged(index.size() + realName.size() + 1, '\0');
  size_t n = 0;
  if (!kbp::MergeRealPath<char>(index.data(), index.size(), realName.data(), realName.size(),
                                kbp::PosixCanHold, '/', merged.data(), merged.size(), &n))
    return true;  // the index path as it stands
  components->clear();
  size_t start = 0;
  for (;;) {
    size_t end = merged.find('/', start);
    // Only the first n characters of the buffer are the path, so the last component ends at n.
    if (end == std::string::npos || end > n) end = n;
    components->push_back(merged.substr(start, end - start));
    if (end == n) return true;
    start = end + 1;
  }
}

bool CaptionName(const std::string& utf8, std::string* cp949, std::string* reason) {
  std::u16string wide;
  if (!posix::Utf8ToUtf16(utf8, &wide) || !posix::Utf8ToCp949(utf8, cp949)) {
    *reason = "the name has no exact code page 949 form";
    return false;
  }
  // *cp949 is already filled when this refuses, so use it only after a true return.
  if (kbp::NameProblem p = kbp::CheckWindowsName(wide.data(), wide.size());
      p != kbp::NameProblem::None) {
    *reason = std::string("Windows cannot hold the name: ") + kbp::DescribeNameProblem(p);
    return false;
  }
  return true;
}

}  // namespace kbptool
