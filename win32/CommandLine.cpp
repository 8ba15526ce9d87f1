#include "CommandLine.h"

namespace win {

template <typename C>
const C* BasicCommandLineWords<C>::Step(const C* p) const {
  if (isLead_ && isLead_(static_cast<unsigned char>(*p)) && p[1]) return p + 2;
  return p + 1;
}

template <typename C>
bool BasicCommandLineWords<C>::Next(C* out, size_t cap, size_t* length) {
  auto blank = [](C c) { return c != 0 && static_cast<unsigned>(c) <= ' '; };
  for (;;) {
    while (blank(*p_)) ++p_;
    if (p_[0] == '"' && p_[1] == '"') {
      p_ += 2;
      continue;
    }
    break;
  }
  if (*p_ == 0) return false;

  size_t len = 0;
  auto put = [&](const C* from, const C* to) {
    for (; from < to; ++from, ++len)
      if (len + 1 < cap) out[len] = *from;
  };
  while (*p_ != 0 && !blank(*p_)) {
    if (*p_ == '"') {
      ++p_;
      while (*p_ != 0 && *p_ != '"') {
        const C* q = Step(p_);
        put(p_, q);
        p_ = q;
      }
      if (*p_ != 0) ++p_;
    } else {
      const C* q = Step(p_);
      put(p_, q);
      p_ = q;
    }
  }
  if (cap > 0) out[len < cap ? len : cap - 1] = 0;
  *length = len;
  // A word that is empty once its quotes are gone ends the list, as it ends the count.
  return len > 0;
}

template class BasicCommandLineWords<char>;
template class BasicCommandLineWords<wchar_t>;

bool IsCp949LeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace win
