// Inflating an entry block back, in the pieces the format fixes (102400-byte pieces out of the
// decompressor), and the whole-buffer form of compressing (FileDeflate.h writes every block).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteBuffer.h"
#include "ByteSink.h"
#include "ByteSource.h"
#include "Error.h"

typedef struct z_stream_s z_stream;

namespace kbp {

// What a worker lets the codec see: whether to stop, and how far it has come.
class CodecObserver {
 public:
  virtual ~CodecObserver() = default;
  // Looked at before every chunk; true stops the work at that chunk boundary.
  virtual bool StopRequested() { return false; }
  // The count of input bytes the coder has consumed so far.
  virtual void Progress(int64_t consumed) { (void)consumed; }
};

// Compresses a whole block of bytes into one zlib stream as a file of those bytes is
// compressed (FileDeflater, level 9, in pieces from the threshold on).
Error DeflateAll(const void* data, size_t size, ByteBuffer* out, CodecObserver* observer = nullptr);

// Inflates one entry block held in memory into `out`, taking the output in 102400-byte pieces:
// the whole-buffer form, for tests and tools (both programs stream through
// EntryInflater::InflateTo, which checks the output against the index size). A block
// whose stream ends before its end is Truncated; bytes after the end of the stream are ignored.
// `sizeHint` (the index's uncompressed size) only sizes the first allocation, within what the
// block can possibly inflate to.
Error InflateEntry(const uint8_t* block, size_t size, int64_t sizeHint, ByteBuffer* out,
                   CodecObserver* observer = nullptr);

// The room InflateEntry makes for the output at first: the size hint, within what a block of
// `blockSize` bytes can possibly inflate to; 0 without a hint.
int64_t FirstOutputSize(size_t blockSize, int64_t sizeHint);

// The inflating half for a run of entries. Its zlib stream and its two buffers are kept from one
// block to the next (reset, not allocated anew): about 200 KB in all, whatever the entry sizes.
class EntryInflater {
 public:
  EntryInflater() = default;
  ~EntryInflater();
  EntryInflater(const EntryInflater&) = delete;
  EntryInflater& operator=(const EntryInflater&) = delete;

  // Inflates the block of `stored` bytes at `pos` of `src` into `sink`, reading the block in
  // pieces (never the whole block in memory) and handing output on in 102400-byte pieces.
  // The output must be exactly `expectedSize` bytes: inflation stops with Damaged as soon as
  // the output passes it; a stream that ends short of it is Damaged as well; a block that ends
  // before its stream does is Truncated; a failed sink write is Io; the observer can cancel
  // (Cancelled) and hears progress (consumed block bytes). Bytes of the block after the end of
  // its stream are not looked at.
  Error InflateTo(ByteSource& src, int64_t pos, int64_t stored, int64_t expectedSize,
                  ByteSink& sink, CodecObserver* observer = nullptr);

  // The same with an upper bound only: inflation stops with Damaged as soon as the output
  // passes `limit`; *produced tells how much there was. For the index block, whose length is
  // told inside it.
  Error InflateAtMost(ByteSource& src, int64_t pos, int64_t stored, int64_t limit,
                      ByteSink& sink, CodecObserver* observer, int64_t* produced);

  // The whole block in memory to the whole output in memory (InflateEntry).
  Error Inflate(const uint8_t* block, size_t size, int64_t sizeHint, ByteBuffer* out,
                CodecObserver* observer = nullptr);

 private:
  Error Begin();

  z_stream* z_ = nullptr;
  uint8_t* in_ = nullptr;   // one piece of the block
  uint8_t* out_ = nullptr;  // one piece of output
};

}  // namespace kbp
