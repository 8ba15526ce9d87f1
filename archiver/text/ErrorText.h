// Errors of the archiver: an exception that carries the text the user sees, and the texts made
// from the system's own error messages.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

#include "archive/Error.h"

namespace archiver {

class AppError : public std::runtime_error {
 public:
  explicit AppError(const std::string& text) : std::runtime_error(text) {}
};


// The system's text for an error code, without its trailing line break, blanks and full stop.
std::string SysErrorMessage(DWORD code);

// "Cannot open file "%s". %s" and its relatives, with the path and the system's reason.
std::string CannotOpenText(const std::string& path, DWORD code);
std::string CannotCreateText(const std::string& path, DWORD code);
std::string CannotReadText(const std::string& path, DWORD code);
std::string CannotWriteText(const std::string& path, DWORD code);
// The same for a path of the file system, shown in code page 949 (a character without a form
// there shows as '?').
std::string CannotOpenText(const std::wstring& path, DWORD code);
std::string CannotCreateText(const std::wstring& path, DWORD code);
std::string CannotReadText(const std::wstring& path, DWORD code);
std::string CannotWriteText(const std::wstring& path, DWORD code);
// A path of the file system as the user sees it in a message.
std::string ShownPath(const std::wstring& path);
extern const char kOutOfMemoryText[];

// The text of a core error that happened while working on `what` (a path or an entry name).
std::string CoreErrorText(kbp::Error e, const std::string& what);
std::string CoreErrorText(kbp::Error e, const std::wstring& path);

// A file that is no archive of ours, and why.
std::string NotAnArchiveText(const std::wstring& path, const std::string& why);
// An index line refused for a missing field (`fields` found) or for a number that is not one.
// Their wording is fixed: it is what the program has always shown for such a line.
std::string MissingFieldText(size_t fields);
std::string NotANumberText(const std::string& text);

// The error box's form of a text: a full stop is appended when it does not end in one.
std::string WithFullStop(std::string text);

// The text of the exception being handled; call only inside a catch block.
std::string CurrentExceptionText();

}  // namespace archiver
