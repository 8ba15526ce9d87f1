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
// There is no header: readers start from the end.
//
// Extension block. A writer may put one more zlib stream, with a footer, between the last entry
// block and the index block. No index line points into it, so a reader that follows the index
// never reads it and extracts the same entries with the same bytes as from an archive without
// it; the index lines, the index block and the trailer are the same with or without it.
// X = the position of the index block (E above), B = length of the block's zlib stream:
//
//   X-20-B  B   zlib stream (level 9) of the content below
//   X-20    8   magic 89 4B 42 58 0D 0A 1A 0A
//   X-12    8   B, little-endian
//   X-4     4   CRC-32 (the zlib / PNG one) of the B bytes of the stream, little-endian
//
// A reader that knows the block looks for the magic in the 20 bytes in front of the index block.
// Without it there is no block. With it, every check below must hold, or the whole block is
// dropped with a warning and the archive read as one without it:
//   - B >= 0 and X-20-B at or behind the archive's first byte;
//   - the CRC-32 matches; the stream inflates without error, reaches its end, and its content
//     passes neither MaxIndexTextLength of the bytes in front of X nor kMaxExtensionLength;
//   - the content is exactly the count and the records it announces, no byte more or less.
//
// Content, all numbers little-endian:
//   0   4   C, the number of records
//   4   ... C records, each
//             0   4   line: the index line it belongs to, counted from 0 in index order
//             4   1   kind
//             5   4   P, the length of the payload
//             9   P   payload
//
// Kinds (a reader skips a kind it does not know, and a record for a line the index does not
// have; where a line has two records of one kind the later one counts):
//   1 time         P = 8: the modification time, unsigned, in 100-ns units since
//                  1601-01-01 00:00 UTC (files and folders)
//   2 attributes   P = 4: Windows attributes (read-only 0x01, hidden 0x02, system 0x04,
//                  archive 0x20; other bits are ignored); or P = 8: the same, then the POSIX
//                  permission bits (07777) where the writer runs on a POSIX system
//   3 real name    P >= 1: the entry's path in UTF-8 with '/' between its names, where the index
//                  holds a substitute (a name code page 949 or Windows cannot hold, each such
//                  character and a trailing dot or space written '_', a device name with a '_'
//                  in front, with " (2)", " (3)" before the extension where it would meet another
//                  name of its folder). It has as many names as the index path: a reader
//                  takes each real name that its system can hold and passes the path checks,
//                  and the index's name otherwise; one with another count of names is not used.
//   4 link target  P >= 1: the target of a symbolic link, its bytes as the link held them; the
//                  line is a FILE line whose block holds the same bytes, so that a reader that
//                  does not make links writes a small file naming the target.
//   5 pieces       P = 8 + 4n: how the block of a file deflated in pieces is cut: the length L
//                  of every piece of the file but the last (which is the rest), the number n
//                  of pieces, then the length of each piece's deflate data in the block, in
//                  order. The block is the two header bytes, the pieces' data laid end to end
//                  (each piece but the last ends on a byte boundary without the final-block
//                  bit), and the Adler-32 of the file; each piece inflates on its own. A reader
//                  may inflate the pieces one by one with this map; one that does not match its
//                  entry (n is not the file's size over L rounded up, or 2 + the lengths + 4 is
//                  not the stored size) is not used, and the block is streamed as a whole.
// A known kind with another length (or a payload over kMaxExtensionPayload) makes the block
// damaged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kbp {

// File bytes go into the compressor, and inflated bytes come out of the decompressor, in
// pieces of this size.
constexpr size_t kChunkSize = 102400;
// The whole-buffer inflater feeds zlib (and reports progress) in pieces of this size.
constexpr size_t kOutputPieceSize = 65536;
// Blocks are read from the file in pieces of this size while they are inflated.
constexpr size_t kInputPieceSize = 65536;
constexpr int kCompressionLevel = 9;

constexpr int64_t kTrailerSize = 13;                 // L (8) + end marker (5)
constexpr int64_t kStubLengthSize = 8;
constexpr int64_t kSelfExtractorTail = kTrailerSize + kStubLengthSize;
constexpr uint8_t kEndMarker[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr size_t kIndexFieldCount = 6;

// How long an index text can be. Readers refuse an index whose length N passes
// MaxIndexTextLength(E), E being the length of the archive body (the bytes in front of the index
// block), before they hold any of it, and stop inflating an index block as soon as its content
// passes 4 + that bound, so that a small file cannot make them inflate gigabytes. No archive this
// system writes comes near it:
// - No line is longer than kMaxIndexLineLength: the longer kind ("DIRECTORY"), a path of at
//   most 32767 UTF-16 units (the longest path Windows takes) in at most two code page 949 bytes
//   each, three numbers of at most 19 digits, a ratio of at most 10 characters ("-1100.00 %",
//   a file of one byte in a 12-byte block), five bars and CR LF.
// - Every FILE line has an entry block of its own in the body, and the shortest block is 8
//   bytes (the zlib stream of an empty file): at most E / 8 FILE lines.
// - DIRECTORY lines take no room in the body. kFolderLinesAllowance stands for them: a million
//   folders with lines of 64 bytes, more folders than any one archive of a 32-bit program holds.
// - The writer is a 32-bit program without large-address awareness. It holds the index text at
//   least three times while it writes it (the lines, the joined text, the rows of its list), all
//   within 2 GiB, so it never writes more than 2 GiB / 3 of index text: kMaxIndexTextLength.
// The length N is read first and the text's memory taken at once (no growing, no copying); when
// that fails the reader ends with NoMemory.
constexpr int64_t kMaxIndexLineLength = 9 + 1 + 2 * 32767 + 3 * (1 + 19) + 1 + 10 + 2;
constexpr int64_t kMinEntryBlockSize = 8;
constexpr int64_t kFolderLinesAllowance = int64_t(64) << 20;
constexpr int64_t kMaxIndexTextLength = int64_t(512) << 20;

constexpr int64_t MaxIndexTextLength(int64_t bodySize) {
  // Past this many FILE lines the bound is the ceiling anyway (and the product cannot overflow).
  constexpr int64_t kEnoughFileLines = kMaxIndexTextLength / kMaxIndexLineLength + 1;
  int64_t fileLines = bodySize > 0 ? bodySize / kMinEntryBlockSize : 0;
  if (fileLines > kEnoughFileLines) fileLines = kEnoughFileLines;
  int64_t bound = kFolderLinesAllowance + fileLines * kMaxIndexLineLength;
  return bound < kMaxIndexTextLength ? bound : kMaxIndexTextLength;
}

// The extension block's footer, and the ceiling of its content, which is also held to the
// index's bound of the same archive (MaxIndexTextLength).
constexpr uint8_t kExtensionMagic[8] = {0x89, 0x4B, 0x42, 0x58, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int64_t kExtensionFooterSize = 20;
constexpr int64_t kExtensionRecordHeader = 9;
constexpr int64_t kMaxExtensionLength = kMaxIndexTextLength;
enum ExtensionKind : uint8_t {
  kExtensionTime = 1,
  kExtensionAttributes = 2,
  kExtensionRealName = 3,
  kExtensionLinkTarget = 4,
  kExtensionPieces = 5,
};
// The longest payload of a known kind a reader takes: a real name of 32767 UTF-16 units in UTF-8
// and more, a link's target of the longest path a system takes, the piece map of a file of
// about 128 GB.
constexpr uint32_t kMaxExtensionPayload = 256 * 1024;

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
