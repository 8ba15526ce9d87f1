/*
 * Decides whether Windows can hold a single name in two steps: a scan for characters that Windows
 * reserves, then the entry-path check, whose verdict is translated into a NameProblem. A separate
 * function turns that result into English text.
 */
#include "WindowsName.h"

#include "EntryPath.h"

namespace kbp {

NameProblem CheckWindowsName(const char16_t* name, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // The first offending character decides: a:b\c gives ReservedChar, not Backslash.
    switch (name[i]) {
      case u'\\':
        return NameProblem::Backslash;
      case u':':
      case u'*':
      case u'?':
      case u'"':
      case u'<':
      case u'>':
      case u'|':
        return NameProblem::ReservedChar;
      default:
        break;
    }
  }
  // One component with no separator left in it: the entry-path check tells the rest.
  switch (CheckEntryPath(name, length)) {
    case PathProblem::None:
      return NameProblem::None;
    case PathProblem::ControlChar:
      return NameProblem::ControlChar;
    case PathProblem::TrailingDotSpace:
      return NameProblem::TrailingDotSpace;
    case PathProblem::DeviceName:
      return NameProblem::DeviceName;
    // The loop has already returned ReservedChar for a colon, so both checks give the same answer.
    case PathProblem::Colon:
      return NameProblem::ReservedChar;
    // A PathProblem value without a case of its own also ends up here.
    default:
      return NameProblem::Empty;  // empty, "." or "..", a leading '/'
  }
}

const char* DescribeNameProblem(NameProblem p) {
  switch (p) {
    case NameProblem::None:
      return "a name Windows can hold";
    case NameProblem::Backslash:
      return "a backslash, which Windows takes for a separator";
    case NameProblem::ReservedChar:
      return "one of the characters : * ? \" < > |";
    case NameProblem::ControlChar:
      return "a control character";
    case NameProblem::TrailingDotSpace:
      return "a name ending in a dot or a space";
    case NameProblem::DeviceName:
      return "a reserved device name";
    case NameProblem::Empty:
      return "an empty name or a dot name";
  }
  // Reached only by a value outside the enumerators.
  return "a name Windows cannot hold";
}

}  // namespace kbp
