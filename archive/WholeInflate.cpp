#include "WholeInflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "ByteBuffer.h"
#include "Format.h"
#include "PieceJoiner.h"
#include "PieceMap.h"

namespace kbp {

bool MemoryBudget::TryTake(int64_t bytes) {
  int64_t left = left_.load();
  do {
    if (left < bytes) return false;
  } while (!left_.compare_exchange_weak(left, left - bytes));
  return true;
}

MemoryBudget& ProcessWholeEntryBudget() {
  static MemoryBudget budget(kWholeEntryBudget);
  return budget;
}

bool WholeEntryBuffers::Hold(MemoryBudget& budget, size_t stored, size_t size) {
  if (budget_ && budget_ != &budget) Release();
  auto wanted = [&] {
    return static_cast<int64_t>(std::max(block.capacity(), stored)) +
           static_cast<int64_t>(std::max(out.capacity(), size));
  };
  if (wanted() > held_ && !budget.TryTake(wanted() - held_)) {
    // No room to grow: what is kept goes back, and the entry asks for its own size alone.
    Release();
    if (!budget.TryTake(wanted())) return false;
  }
  budget_ = &budget;
  held_ = wanted();
  // Grown by a fresh buffer: the bytes of the earlier entry need not be copied.
  for (auto [buffer, n] : {std::pair<ByteBuffer*, size_t>{&block, stored}, {&out, size}}) {
    if (buffer->capacity() < n) buffer->Release();
    if (!buffer->Reserve(n) || !buffer->Resize(n)) {
      Release();
      return false;
    }
  }
  return true;
}

void WholeEntryBuffers::Trim() {
  if (held_ > kKeptWholeBuffers) Release();
}

void WholeEntryBuffers::Release() {
  block.Release();
  out.Release();
  if (budget_) budget_->Give(held_);
  budget_ = nullptr;
  held_ = 0;
}

WholeInflater::~WholeInflater() {
  if (d_) libdeflate_free_decompressor(d_);
}

Error WholeInflater::Inflate(const uint8_t* block, size_t stored, uint8_t* out, size_t size,
                             bool* sizeDisagrees) {
  if (!d_) d_ = libdeflate_alloc_decompressor();
  if (!d_) return Error::NoMemory;
  uint8_t none = 0;
  // With no count asked back, anything but exactly `size` bytes is a failure.
  libdeflate_result r =
      libdeflate_zlib_decompress(d_, block, stored, size ? out : &none, size, nullptr);
  if (sizeDisagrees)
    *sizeDisagrees = r == LIBDEFLATE_SHORT_OUTPUT || r == LIBDEFLATE_INSUFFICIENT_SPACE;
  return r == LIBDEFLATE_SUCCESS ? Error::None : Error::Damaged;
}

Error WholeInflater::InflateRaw(const uint8_t* data, size_t stored, uint8_t* out, size_t size) {
  if (!d_) d_ = libdeflate_alloc_decompressor();
  if (!d_) return Error::NoMemory;
  uint8_t none = 0;
  size_t used = 0;
  // With no output count asked back, anything but exactly `size` bytes is a failure.
  libdeflate_result r = libdeflate_deflate_decompress_ex(d_, data, stored, size ? out : &none,
                                                         size, &used, nullptr);
  return r == LIBDEFLATE_SUCCESS && used == stored ? Error::None : Error::Damaged;
}

namespace {

bool StopRequested(CodecObserver* observer) { return observer && observer->StopRequested(); }

// What an inflated entry is handed on in: a megabyte, a write a hundredth of a second long
// or less, with the observer asked before each.
constexpr size_t kHandOnPiece = size_t(1) << 20;

// Hands `out` to the sink in kHandOnPiece pieces, the observer asked before each.
Error HandOn(const ByteBuffer& out, ByteSink& sink, CodecObserver* observer) {
  for (size_t done = 0; done < out.size();) {
    if (StopRequested(observer)) return Error::Cancelled;
    const size_t n = out.size() - done < kHandOnPiece ? out.size() - done : kHandOnPiece;
    if (!sink.Write(out.data() + done, n)) return Error::Io;
    done += n;
  }
  return Error::None;
}

Error InflateWhole(WholeInflater& whole, WholeEntryBuffers& buffers, ByteSource& src,
                   const IndexLocation& where, const IndexEntry& entry, ByteSink& sink,
                   CodecObserver* observer, bool* sizeDisagrees) {
  if (StopRequested(observer)) return Error::Cancelled;
  int64_t pos = 0;
  if (Error e = LocateEntryBlock(where, entry.offset, entry.stored, &pos); e != Error::None)
    return e;
  if (entry.stored == 0) return Error::Truncated;
  ByteBuffer& block = buffers.block;
  ByteBuffer& out = buffers.out;
  if (!src.ReadAt(pos, block.data(), block.size())) return Error::Io;
  if (Error e = whole.Inflate(block.data(), block.size(), out.data(), out.size(), sizeDisagrees);
      e != Error::None)
    return e;
  if (observer) observer->Progress(entry.stored);
  return HandOn(out, sink, observer);
}

// A pieced entry a piece at a time (`buffers` hold the largest piece's data and output).
Error InflatePieces(WholeInflater& whole, WholeEntryBuffers& buffers, ByteSource& src,
                    int64_t pos, const PieceMap& map, ByteSink& sink, CodecObserver* observer) {
  uint8_t header[2];
  if (StopRequested(observer)) return Error::Cancelled;
  if (!src.ReadAt(pos, header, sizeof header)) return Error::Io;
  // Deflate, a window of at most 32 KiB, no preset dictionary, the check bits right.
  if ((header[0] & 0x0F) != 8 || (header[0] >> 4) > 7 || (header[1] & 0x20) ||
      (header[0] * 256 + header[1]) % 31 != 0)
    return Error::Damaged;
  int64_t at = pos + 2;
  uint32_t adler = 1;
  for (uint32_t k = 0; k < map.Count(); ++k) {
    if (StopRequested(observer)) return Error::Cancelled;
    const size_t stored = map.StoredLength(k);
    const bool last = k + 1 == map.Count();
    // A piece but the last ends without the final-block bit: an empty final block closes it.
    const size_t closed = last ? stored : stored + sizeof kEmptyFinalBlock;
    if (!buffers.block.Resize(closed) || !buffers.out.Resize(map.InputLength(k)))
      return Error::NoMemory;
    if (!src.ReadAt(at, buffers.block.data(), stored)) return Error::Io;
    if (!last)
      std::memcpy(buffers.block.data() + stored, kEmptyFinalBlock, sizeof kEmptyFinalBlock);
    if (Error e = whole.InflateRaw(buffers.block.data(), closed, buffers.out.data(),
                                   buffers.out.size());
        e != Error::None)
      return e;
    adler = libdeflate_adler32(adler, buffers.out.data(), buffers.out.size());
    at += static_cast<int64_t>(stored);
    if (observer) observer->Progress(at - pos);
    if (Error e = HandOn(buffers.out, sink, observer); e != Error::None) return e;
  }
  uint8_t trailer[4];
  if (!src.ReadAt(at, trailer, sizeof trailer)) return Error::Io;
  const uint32_t expected = uint32_t(trailer[0]) << 24 | uint32_t(trailer[1]) << 16 |
                            uint32_t(trailer[2]) << 8 | trailer[3];
  if (adler != expected) return Error::Damaged;
  if (observer) observer->Progress(at + 4 - pos);
  return Error::None;
}

// Streaming, telling a sound stream that ends short of the size, or goes on past it.
Error InflateStreamingTellingSize(EntryInflater& inflater, ByteSource& src,
                                  const IndexLocation& where, const IndexEntry& entry,
                                  ByteSink& sink, CodecObserver* observer, bool* sizeDisagrees) {
  int64_t pos = 0, produced = 0;
  if (Error e = LocateEntryBlock(where, entry.offset, entry.stored, &pos); e != Error::None)
    return e;
  Error e = inflater.InflateAtMost(src, pos, entry.stored, entry.size, sink, observer, &produced);
  if ((e == Error::None && produced != entry.size) || (e == Error::Damaged && produced > entry.size)) {
    *sizeDisagrees = true;
    return Error::Damaged;
  }
  return e;
}

}  // namespace

Error InflateEntryTo(EntryInflaters& inflaters, ByteSource& src, const IndexLocation& where,
                     const IndexEntry& entry, Span pieces, ByteSink& sink,
                     CodecObserver* observer, MemoryBudget& budget, bool* sizeDisagrees) {
  if (sizeDisagrees) *sizeDisagrees = false;
  PieceMap map;
  int64_t pos = 0;
  if (!pieces.empty() && map.Read(pieces, entry.size, entry.stored) &&
      LocateEntryBlock(where, entry.offset, entry.stored, &pos) == Error::None &&
      inflaters.buffers.Hold(budget, map.LargestStored() + sizeof kEmptyFinalBlock,
                             map.PieceLength())) {
    Error e = InflatePieces(inflaters.whole, inflaters.buffers, src, pos, map, sink, observer);
    inflaters.buffers.Trim();
    return e;
  }
  const bool fits = entry.size >= 0 && entry.stored >= 0 && entry.size <= kWholeEntryBound &&
                    entry.stored <= kWholeEntryBound;
  if (!fits || !inflaters.buffers.Hold(budget, static_cast<size_t>(entry.stored),
                                       static_cast<size_t>(entry.size))) {
    if (sizeDisagrees)
      return InflateStreamingTellingSize(inflaters.streaming, src, where, entry, sink, observer,
                                         sizeDisagrees);
    return InflateEntryTo(inflaters.streaming, src, where, entry, sink, observer);
  }
  Error e = InflateWhole(inflaters.whole, inflaters.buffers, src, where, entry, sink, observer,
                         sizeDisagrees);
  inflaters.buffers.Trim();
  return e;
}

}  // namespace kbp
