/*
 * Writes the zlib stream around the deflated pieces: Start the two header bytes, Append a piece's
 * data as it stands, Finish the big-endian checksum. All of it goes out through the private Write,
 * so the produced count grows only by what the sink took. Append accepts just the index that
 * equals the number already appended, and folds in the piece's checksum and lengths only once its
 * bytes are written. Start must come first, as nothing else puts out the header.
 */
#include "PieceJoiner.h"

#include <zlib.h>

#include <climits>

namespace kbp {

uint32_t CombineAdler32(uint32_t first, uint32_t second, int64_t secondLength) {
#ifdef Z_LARGE64
  return static_cast<uint32_t>(
      adler32_combine64(first, second, static_cast<z_off64_t>(secondLength)));
#else
  // Without large-file support (32-bit Windows) zlib counts lengths in a long of 32 bits. The
  // second sequence is always one piece, at most kMaxPieceSize, which fits.
  static_assert(kMaxPieceSize <= LONG_MAX, "a piece's length must fit zlib's z_off_t");
  return static_cast<uint32_t>(
      adler32_combine(first, second, static_cast<z_off_t>(secondLength)));
#endif
}

uint8_t ZlibHeaderFlags(int level) {
  // libdeflate's hint: 0 for level 1, 1 below 6, 2 at 6 and 7, 3 from 8 on.
  const unsigned hint = level < 2 ? 0 : level < 6 ? 1 : level < 8 ? 2 : 3;
  // The check bits make the two bytes a multiple of 31. At level 9 the hint is 3 and the header
  // 0x78C0 = 30912, which leaves 5; 31 - 5 = 26 = 0x1A goes into the empty low five bits and gives
  // 0xDA.
  const unsigned header = (0x78u << 8) | (hint << 6);
  return static_cast<uint8_t>((header | (31 - header % 31)) & 0xFF);
}

Error PieceJoiner::Write(const void* data, size_t n) {
  if (n == 0) return Error::None;
  if (!sink_.Write(data, n)) return Error::Io;
  produced_ += static_cast<int64_t>(n);
  return Error::None;
}

Error PieceJoiner::Start() {
  appended_ = 0;
  closed_ = false;
  adler_ = 1;
  consumed_ = 0;
  produced_ = 0;
  const uint8_t header[2] = {kZlibHeaderLevel9[0], ZlibHeaderFlags(level_)};
  return Write(header, sizeof header);
}

Error PieceJoiner::Append(const DeflatedPiece& piece) {
  if (closed_ || piece.index != appended_) return Error::OutOfRange;
  if (piece.inputSize < 0 || piece.inputSize > static_cast<int64_t>(kMaxPieceSize))
    return Error::OutOfRange;
  if (Error e = Write(piece.bytes.data(), piece.bytes.size()); e != Error::None) return e;
  adler_ = CombineAdler32(adler_, piece.adler, piece.inputSize);
  map_.Add(piece.inputSize, piece.bytes.size());
  consumed_ += piece.inputSize;
  ++appended_;
  closed_ = piece.last;
  return Error::None;
}

Error PieceJoiner::Finish() {
  if (!closed_) {
    // An open piece ends on a byte boundary, so this block can follow it directly; with no piece
    // at all it makes an empty stream.
    if (Error e = Write(kEmptyFinalBlock, sizeof kEmptyFinalBlock); e != Error::None) return e;
    closed_ = true;
  }
  const uint8_t trailer[4] = {static_cast<uint8_t>(adler_ >> 24), static_cast<uint8_t>(adler_ >> 16),
                              static_cast<uint8_t>(adler_ >> 8), static_cast<uint8_t>(adler_)};
  return Write(trailer, sizeof trailer);
}

float PieceJoiner::Rate() const {
  if (consumed_ == 0) return 0.0f;
  return static_cast<float>((1.0 - double(produced_) / double(consumed_)) * 100.0);
}

}  // namespace kbp
