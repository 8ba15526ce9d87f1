// The one lead-byte test: the lead bytes of code page 949, the code page of the archive's
// names and of the programs' texts, whatever the machine's own code page is. Portable.
#pragma once

namespace win {

constexpr bool IsCp949LeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace win
