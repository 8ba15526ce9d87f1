// Splitting the process's command line into words, the one way both programs do it:
// - characters 1 to 32 separate words; a pair of double quotes where a word would begin is
//   skipped like a blank;
// - inside a word a double quote opens a stretch that runs to the next one (or the end) and may
//   hold blanks; the quotes are removed, every other character stays;
// - a backslash has no special meaning, also before a quote ("C:\dir\" keeps its backslash);
// - double-byte characters are stepped over whole.
// Word 0 is the program's own path. Portable: the lead-byte test comes from the caller. The
// wide form (GetCommandLineW) follows the same rules on UTF-16 units, where no unit is a lead
// byte.
#pragma once

#include <cstddef>

namespace win {

using LeadByteTest = bool (*)(unsigned char);

template <typename C>
class BasicCommandLineWords {
 public:
  BasicCommandLineWords(const C* commandLine, LeadByteTest isLeadByte)
      : p_(commandLine), isLead_(isLeadByte) {}
  // Copies the next word into out (cut at cap - 1 units, always terminated) and sets *length
  // to its full length. False when there is no further word (or the next one is empty once its
  // quotes are removed, which ends the argument count too).
  bool Next(C* out, size_t cap, size_t* length);

 private:
  const C* Step(const C* p) const;
  const C* p_;
  LeadByteTest isLead_;
};

using CommandLineWords = BasicCommandLineWords<char>;

class WideCommandLineWords : public BasicCommandLineWords<wchar_t> {
 public:
  explicit WideCommandLineWords(const wchar_t* commandLine)
      : BasicCommandLineWords<wchar_t>(commandLine, nullptr) {}
};

// The lead bytes of code page 949 (the system code page the programs are made for).
bool IsCp949LeadByte(unsigned char c);

}  // namespace win
