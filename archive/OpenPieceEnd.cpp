#include "OpenPieceEnd.h"

#include <zlib.h>

#include <cstdlib>

namespace kbp {

namespace {
constexpr int kRawWindowBits = -15;
constexpr size_t kJunkSize = 65536;
// inflate's data_type after a Z_BLOCK stop: the unused bits of the last byte taken, whether
// the block just ended was the last one, and whether it stopped at a block boundary.
constexpr int kUnusedBitsMask = 7;
constexpr int kLastBlockFlag = 64;
constexpr int kBoundaryFlag = 128;
}  // namespace

PieceEndOpener::~PieceEndOpener() {
  if (z_) inflateEnd(z_);
  std::free(z_);
}

Error PieceEndOpener::Begin() {
  if (!junk_.Resize(kJunkSize)) return Error::NoMemory;
  if (z_) return inflateReset(z_) == Z_OK ? Error::None : Error::Damaged;
  auto* z = static_cast<z_stream*>(std::calloc(1, sizeof(z_stream)));
  if (!z) return Error::NoMemory;
  if (inflateInit2(z, kRawWindowBits) != Z_OK) {
    std::free(z);
    return Error::NoMemory;
  }
  z_ = z;
  return Error::None;
}

Error PieceEndOpener::Open(ByteBuffer* raw) {
  if (Error e = Begin(); e != Error::None) return e;
  if (raw->empty()) return Error::Damaged;
  // Where the header of the block being walked starts: the first one at bit 0 of byte 0.
  size_t headerByte = 0;
  int headerBit = 0;
  z_->next_in = raw->data();
  // A piece is at most kMaxPieceSize deflated, far below 4 GiB.
  z_->avail_in = static_cast<uInt>(raw->size());
  for (;;) {
    z_->next_out = junk_.data();
    z_->avail_out = static_cast<uInt>(junk_.size());
    const int rc = inflate(z_, Z_BLOCK);
    if (rc != Z_OK) return Error::Damaged;  // a broken stream, or one that stops short
    if (!(z_->data_type & kBoundaryFlag)) continue;  // only the output room ran out
    const int unusedBits = z_->data_type & kUnusedBitsMask;
    const size_t taken = static_cast<size_t>(z_->next_in - raw->data());
    if (z_->data_type & kLastBlockFlag) {
      // The stream ends here; nothing may follow it.
      if (z_->avail_in != 0) return Error::Damaged;
      raw->data()[headerByte] &= static_cast<uint8_t>(~(1u << headerBit));
      // The bits past the end are padding; the stored block's header (0, then 00) goes there
      // when all three fit, else into one more byte, then to the byte boundary.
      raw->data()[taken - 1] &= static_cast<uint8_t>(0xFFu >> unusedBits);
      const uint8_t spill = 0;
      if (unusedBits < 3 && !raw->Append(&spill, 1)) return Error::NoMemory;
      if (!raw->Append(kEmptyStoredBlockLengths, sizeof kEmptyStoredBlockLengths))
        return Error::NoMemory;
      return Error::None;
    }
    // The next block's header starts at the first unused bit.
    if (unusedBits > 0) {
      headerByte = taken - 1;
      headerBit = 8 - unusedBits;
    } else {
      headerByte = taken;
      headerBit = 0;
    }
    if (headerByte >= raw->size()) return Error::Damaged;
  }
}

}  // namespace kbp
