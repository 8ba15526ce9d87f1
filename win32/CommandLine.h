// Splitting the process's command line into words, the one way both programs do it:
// - characters 1 to 32 separate words; a pair of double quotes where a word would begin is
//   skipped like a blank;
// - inside a word a double quote opens a stretch that runs to the next one (or the end) and may
//   hold blanks; the quotes are removed, every other character stays;
// - a backslash has no special meaning, also before a quote ("C:\dir\" keeps its backslash);
// - in the ANSI form, double-byte characters are stepped over whole (the wide form has none).
// Word 0 is the program's own path. Portable: the lead-byte test comes from the caller.
#pragma once

#include <cstddef>

#include "LeadByte.h"

namespace win {

using LeadByteTest = bool (*)(unsigned char);

template <typename Char>
class BasicCommandLineWords {
 public:
  explicit BasicCommandLineWords(const Char* commandLine, LeadByteTest isLeadByte = nullptr)
      : p_(commandLine), isLead_(isLeadByte) {}
  // Copies the next word into out (cut at cap - 1 characters, always terminated) and sets
  // *length to its full length. False when there is no further word (or the next one is empty
  // once its quotes are removed, which ends the argument count too).
  bool Next(Char* out, size_t cap, size_t* length) {
    for (;;) {
      while (Blank(*p_)) ++p_;
      if (p_[0] == Char('"') && p_[1] == Char('"')) {
        p_ += 2;
        continue;
      }
      break;
    }
    if (*p_ == 0) return false;

    size_t len = 0;
    auto put = [&](const Char* from, const Char* to) {
      for (; from < to; ++from, ++len)
        if (len + 1 < cap) out[len] = *from;
    };
    while (*p_ != 0 && !Blank(*p_)) {
      if (*p_ == Char('"')) {
        ++p_;
        while (*p_ != 0 && *p_ != Char('"')) {
          const Char* q = Step(p_);
          put(p_, q);
          p_ = q;
        }
        if (*p_ != 0) ++p_;
      } else {
        const Char* q = Step(p_);
        put(p_, q);
        p_ = q;
      }
    }
    if (cap > 0) out[len < cap ? len : cap - 1] = 0;
    *length = len;
    // A word that is empty once its quotes are gone ends the list, as it ends the count.
    return len > 0;
  }

 private:
  static bool Blank(Char c) { return c != 0 && static_cast<unsigned long>(c) <= 32; }
  const Char* Step(const Char* p) const {
    if (sizeof(Char) == 1 && isLead_ && isLead_(static_cast<unsigned char>(*p)) && p[1])
      return p + 2;
    return p + 1;
  }

  const Char* p_;
  LeadByteTest isLead_;
};

using CommandLineWords = BasicCommandLineWords<char>;
using WideCommandLineWords = BasicCommandLineWords<wchar_t>;

}  // namespace win
