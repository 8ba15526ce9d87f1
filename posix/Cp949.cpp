/*
 * Converts names between UTF-8, code page 949 and UTF-16 with iconv, failing rather than
 * approximating. The public functions share one Converter per direction in each thread, and
 * Convert resets it before use, so a failed text leaves nothing behind for the next. The two
 * directions between UTF-8 and code page 949 check each other by converting back.
 */
#include "Cp949.h"

#include <iconv.h>

#include <cerrno>

namespace posix {

namespace {

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
 public:
  // A failed iconv_open is kept as the value -1 and makes every Convert return false.
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of `in`; false on any character without an exact form or an invalid input.
  bool Convert(std::string_view in, std::string* out) {
    out->clear();
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // iconv takes a non-const pointer but does not change the input.
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buffer[1024];
    // Output goes through the buffer in pieces. E2BIG only means that the buffer is full: what it
    // holds is appended and the loop goes on from where src stopped.
    while (left > 0) {
      char* dst = buffer;
      size_t room = sizeof buffer;
      size_t r = ::iconv(cd_, &src, &left, &dst, &room);
      out->append(buffer, static_cast<size_t>(dst - buffer));
      // A count of irreversible conversions above 0 means a character was replaced.
      if (r == static_cast<size_t>(-1) ? errno != E2BIG : r != 0) return false;
    }
    // A last call without input writes out whatever the converter still holds back for a stateful
    // encoding.
    char* dst = buffer;
    size_t room = sizeof buffer;
    if (::iconv(cd_, nullptr, nullptr, &dst, &room) == static_cast<size_t>(-1)) return false;
    out->append(buffer, static_cast<size_t>(dst - buffer));
    return true;
  }

 private:
  iconv_t cd_;
};

// An iconv descriptor carries conversion state, so two threads must not use one at the same time.
Converter& ToCp949() {
  thread_local Converter c("CP949", "UTF-8");
  return c;
}
Converter& FromCp949() {
  thread_local Converter c("UTF-8", "CP949");
  return c;
}
Converter& Cp949ToUtf16Le() {
  thread_local Converter c("UTF-16LE", "CP949");
  return c;
}
Converter& Utf8ToUtf16Le() {
  thread_local Converter c("UTF-16LE", "UTF-8");
  return c;
}

// Joins byte pairs low byte first, whatever the machine's own order: the bytes 00 AC become
// U+AC00.
std::u16string FromLittleEndian(const std::string& bytes) {
  std::u16string s(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return s;
}

}  // namespace

bool Utf8ToCp949(std::string_view utf8, std::string* cp949) {
  std::string back;
  return ToCp949().Convert(utf8, cp949) && FromCp949().Convert(*cp949, &back) && back == utf8;
}

bool Cp949ToUtf8(std::string_view cp949, std::string* utf8) {
  std::string back;
  return FromCp949().Convert(cp949, utf8) && ToCp949().Convert(*utf8, &back) && back == cp949;
}

// The UTF-8 form is made only for its round-trip check; the result is converted straight from the
// code page 949 bytes. utf16 is left untouched on failure.
bool Cp949ToUtf16(std::string_view cp949, std::u16string* utf16) {
  std::string utf8, bytes;
  if (!Cp949ToUtf8(cp949, &utf8) || !Cp949ToUtf16Le().Convert(cp949, &bytes)) return false;
  *utf16 = FromLittleEndian(bytes);
  return true;
}

bool Utf8ToUtf16(std::string_view utf8, std::u16string* utf16) {
  std::string bytes;
  if (!Utf8ToUtf16Le().Convert(utf8, &bytes)) return false;
  *utf16 = FromLittleEndian(bytes);
  return true;
}

}  // namespace posix
