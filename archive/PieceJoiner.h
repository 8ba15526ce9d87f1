// Joining the deflated pieces of one file (PieceDeflater) into the file's entry block: one
// zlib stream made of the header libdeflate's own zlib format writes at the level (78 DA at
// level 9, as plain zlib does), the pieces' raw deflate data in order, and the Adler-32 of the
// whole file, combined from the pieces' checksums. A file of one piece comes out byte for byte
// as libdeflate's zlib format writes it.
//
// The joiner holds no piece: each is written to the sink as it is appended, so whoever appends
// needs only the pieces that are done ahead of the next one in order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteSink.h"
#include "Error.h"
#include "PieceDeflater.h"
#include "PieceMap.h"

namespace kbp {

// A final fixed-code block holding only its end code: the bits 1, 01, 0000000, then padding.
constexpr uint8_t kEmptyFinalBlock[2] = {0x03, 0x00};

// The two header bytes of a zlib stream at level 9 with the default window.
constexpr uint8_t kZlibHeaderLevel9[2] = {0x78, 0xDA};

// The second header byte for a level of libdeflate (its compression-level hint and the check
// bits); the first is always 78, deflate with a 32 KiB window.
uint8_t ZlibHeaderFlags(int level);

// The Adler-32 of two byte sequences one after the other, from the checksums of each and the
// length of the second.
uint32_t CombineAdler32(uint32_t first, uint32_t second, int64_t secondLength);

class PieceJoiner {
 public:
  explicit PieceJoiner(ByteSink& sink, int level = kCompressionLevel)
      : sink_(sink), level_(level) {}

  // Writes the header.
  Error Start();
  // Writes the next piece. Pieces come in order, piece 0 first (another index is OutOfRange),
  // and none after the last one (OutOfRange).
  Error Append(const DeflatedPiece& piece);
  // Writes the Adler-32 trailer. When the last piece was not appended (a run stopped early),
  // an empty final block closes the deflate stream first, so the block is still a whole zlib
  // stream, of the bytes of the pieces appended.
  Error Finish();

  // Input bytes of the pieces appended so far.
  int64_t Consumed() const { return consumed_; }
  // Bytes written to the sink so far.
  int64_t Produced() const { return produced_; }
  // The ratio in percent, (1 - out / in) * 100 in single precision, out being the bytes
  // written so far: after Finish, the block's true ratio to the file. 0 for no input.
  float Rate() const;

  // The piece map of the pieces appended (the extension block's record 5), or empty.
  const ByteBuffer& PieceMapPayload() const { return map_.Payload(); }

 private:
  Error Write(const void* data, size_t n);

  ByteSink& sink_;
  int level_;
  int64_t appended_ = 0;  // pieces
  bool closed_ = false;   // the last piece was appended
  uint32_t adler_ = 1;    // of the input of the pieces appended
  int64_t consumed_ = 0;
  int64_t produced_ = 0;
  PieceMapWriter map_;
};

}  // namespace kbp
