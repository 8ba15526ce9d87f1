// zlib's inflate calls crc32() only for gzip streams, and the stub reads zlib streams only
// (inflateInit, checked with Adler-32). The library's table-driven crc32 brings about 8 KiB of
// tables and code into the stub, which every self-extractor carries, so the stub defines the
// function itself in its small bitwise form; the linker then takes no part of zlib's crc32.o.
// Should a later zlib need another symbol of that file, the link fails with a duplicate crc32.
#include <zlib.h>

extern "C" uLong ZEXPORT crc32(uLong crc, const Bytef* buf, uInt len) {
  if (!buf) return 0;
  crc = ~crc & 0xFFFFFFFFul;
  while (len--) {
    crc ^= *buf++;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320ul & (0ul - (crc & 1)));
  }
  return ~crc & 0xFFFFFFFFul;
}
