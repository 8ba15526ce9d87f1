/*
 * Supplies the lead-byte test for splitting ANSI command lines into words.
 */
#include "CommandLine.h"

namespace win {

bool IsCp949LeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace win
