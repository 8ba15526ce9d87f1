// The on-disk layout of an archive (.kbp) and of a self-extractor.
//
// Plain archive, E = sum of the stored sizes, L = length of the index block:
//
//   0       E   entry blocks, one complete zlib stream per FILE line, back to back
//   E       L   index block: zlib stream of [int32 LE N][N bytes of index text]
//   E+L     8   L, little-endian
//   E+L+8   5   end marker FF FF FF FF FF
//
// Index text: one line per entry, each followed by CR LF, six fields joined by '|':
//   FILE|path|offset|size|stored|ratio       DIRECTORY|path|-|0|0|0
// Offsets count from the archive's first byte.
//
// Self-extractor, S = length of the stub (start.dat), A = length of the plain archive:
//
//   0       S   the stub, byte for byte
//   S       A   the plain archive, unchanged (its offsets stay relative to itself)
//   S+A     8   S, little-endian (never 0)
//
// There is no header and no magic number: readers start from the end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kbp {

// File bytes go into the compressor, and inflated bytes come out of the decompressor, in
// pieces of this size.
constexpr size_t kChunkSize = 102400;
// The compressor hands its output on (and reports progress) in pieces of this size.
constexpr size_t kOutputPieceSize = 65536;
constexpr int kCompressionLevel = 9;

constexpr int64_t kTrailerSize = 13;                 // L (8) + end marker (5)
constexpr int64_t kStubLengthSize = 8;
constexpr int64_t kSelfExtractorTail = kTrailerSize + kStubLengthSize;
constexpr uint8_t kEndMarker[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr size_t kIndexFieldCount = 6;

inline void PutLE64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint64_t GetLE64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t GetLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace kbp
