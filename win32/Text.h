// Exact conversion between UTF-16 (the names the file system gives us) and code page 949 (the
// bytes of an archive's index and of every text the user sees). Every place that converts goes
// through this pair, so that no character is ever replaced by a look-alike on the way: with
// best-fit mapping U+20A9 (won sign) would become '\' and U+00A6 (broken bar) '|', and an
// emoji '?'.
//
// The raw forms work on buffers (the stub uses them without the standard library); the string
// forms are for the archiver.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace win {

// The code page of the archive format and of the user interface texts.
constexpr unsigned kArchiveCodePage = 949;

// UTF-16 to code page 949. False when a character has no exact form (no best fit, no default
// character), or when the result does not fit into `cap` bytes. The result is not terminated.
bool ToCp949(const wchar_t* wide, size_t n, char* out, size_t cap, size_t* written);
// Code page 949 to UTF-16. False for a byte sequence that is not valid code page 949, or when
// the result does not fit into `cap` characters. The result is not terminated.
bool FromCp949(const char* bytes, size_t n, wchar_t* out, size_t cap, size_t* written);

bool ToCp949(std::wstring_view wide, std::string* out);
// Whether one character (a code point) has an exact code page 949 form.
bool HasExactCp949Form(char32_t c);
bool FromCp949(std::string_view bytes, std::wstring* out);

// A code page 949 path (the tests' and a few callers' form) as UTF-16 for the wide calls,
// converted exactly: get() is null, with the last error set, when it cannot be.
class Cp949Path {
 public:
  explicit Cp949Path(const char* path);
  Cp949Path(const Cp949Path&) = delete;
  Cp949Path& operator=(const Cp949Path&) = delete;
  const wchar_t* get() const { return ok_ ? buffer_ : nullptr; }

 private:
  bool ok_ = false;
  wchar_t buffer_[2048 + 1];
};

// For texts that are known to convert (our own messages): the converted text, or the
// characters that converted up to the first one that did not, followed by '?'.
std::string Cp949OrMarked(std::wstring_view wide);
std::wstring WideOrMarked(std::string_view bytes);

}  // namespace win
