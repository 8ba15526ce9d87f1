/*
 * Builds the texts for failures from a path, a system or core error code, or the exception being
 * handled. The file texts go through FileErrorText, which ends them with SysErrorMessage; wide
 * paths are first converted by ShownPath and then take the narrow overload. The system's reason
 * arrives without its full stop, which WithFullStop can put back.
 */
#include "archiver/text/ErrorText.h"

#include <new>

#include "win32/Text.h"

namespace archiver {

const char kOutOfMemoryText[] = "Out of memory";

std::string SysErrorMessage(DWORD code) {
  char* buffer = nullptr;
  // The system allocates the buffer, hence the LocalFree below. Inserts are ignored because no
  // arguments are passed to fill placeholders such as %1.
  DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = n && buffer ? std::string(buffer, n) : std::string();
  if (buffer) ::LocalFree(buffer);
  // Where char is signed, bytes from 0x80 up, as in Korean text, would be negative and be cut off
  // as blanks without the cast. "Access is denied.\r\n" becomes "Access is denied".
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
    text.pop_back();
  // A code without a system text still shows its number.
  if (text.empty()) text = "System error " + std::to_string(code);
  return text;
}

namespace {

std::string FileErrorText(const char* what, const std::string& path, DWORD code) {
  return std::string(what) + " \"" + path + "\". " + SysErrorMessage(code);
}

}  // namespace

std::string CannotOpenText(const std::string& path, DWORD code) {
  return FileErrorText("Cannot open file", path, code);
}
std::string CannotCreateText(const std::string& path, DWORD code) {
  return FileErrorText("Cannot create file", path, code);
}
std::string CannotReadText(const std::string& path, DWORD code) {
  return FileErrorText("Cannot read file", path, code);
}
std::string CannotWriteText(const std::string& path, DWORD code) {
  return FileErrorText("Cannot write file", path, code);
}

std::string ShownPath(const std::wstring& path) { return win::Cp949OrMarked(path); }

std::string CannotOpenText(const std::wstring& path, DWORD code) {
  return CannotOpenText(ShownPath(path), code);
}
std::string CannotCreateText(const std::wstring& path, DWORD code) {
  return CannotCreateText(ShownPath(path), code);
}
std::string CannotReadText(const std::wstring& path, DWORD code) {
  return CannotReadText(ShownPath(path), code);
}
std::string CannotWriteText(const std::wstring& path, DWORD code) {
  return CannotWriteText(ShownPath(path), code);
}

std::string CoreErrorText(kbp::Error e, const std::wstring& path) {
  return CoreErrorText(e, ShownPath(path));
}

std::string CoreErrorText(kbp::Error e, const std::string& what) {
  if (e == kbp::Error::NoMemory) return kOutOfMemoryText;
  return "\"" + what + "\": " + kbp::Describe(e);
}

// An empty text becomes a lone full stop.
std::string WithFullStop(std::string text) {
  if (text.empty() || text.back() != '.') text += '.';
  return text;
}

std::string CurrentExceptionText() {
  try {
    // Rethrows the current exception to sort it by type; with none being handled, this ends the
    // program through std::terminate. bad_alloc must be caught first, since it derives from
    // std::exception.
    throw;
  } catch (const std::bad_alloc&) {
    return kOutOfMemoryText;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

std::string NotAnArchiveText(const std::wstring& path, const std::string& why) {
  return "\"" + ShownPath(path) + "\" is not a valid archive: " + why;
}

std::string MissingFieldText(size_t fields) {
  return "List index out of bounds (" + std::to_string(fields) + ")";
}

std::string NotANumberText(const std::string& text) {
  return "'" + text + "' is not a valid integer value";
}

}  // namespace archiver
