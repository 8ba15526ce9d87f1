// A made-up stub for `kbp sfx`: the headers of a Windows GUI program for i386 (what kbp checks),
// the rest a pattern, `size` bytes in all.
#pragma once

#include <cstdint>
#include <string>

#include "ArchiveBuilder.h"

namespace kbptest {

inline std::string StubImage(size_t size, uint16_t machine = 0x14C, uint16_t subsystem = 2) {
  std::string image = Pattern(size, 77);
  auto put16 = [&](size_t at, uint16_t v) {
    image[at] = static_cast<char>(v & 0xFF);
    image[at + 1] = static_cast<char>(v >> 8);
  };
  image[0] = 'M';
  image[1] = 'Z';
  const size_t pe = 0x80;
  put16(0x3C, pe);
  put16(0x3E, 0);
  image.replace(pe, 4, std::string("PE\0\0", 4));
  put16(pe + 4, machine);
  put16(pe + 4 + 18, 0x0102);  // an executable image for 32-bit machines
  put16(pe + 24, machine == 0x8664 ? 0x20B : 0x10B);
  put16(pe + 24 + 68, subsystem);
  return image;
}

}  // namespace kbptest
