// The fast way for an entry that fits in memory: its block read whole and inflated by
// libdeflate in one call into a buffer of exactly the index size, which also checks that the
// stream ends there and that its Adler-32 is right. A budget shared by the workers bounds the
// memory all such buffers take at once; a larger entry, or one that finds no room, streams
// through zlib (EntryInflater) as before. Both programs extract this way; the stub streams
// every entry (its size counts more than its speed).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ByteSink.h"
#include "ByteSource.h"
#include "EntryCodec.h"
#include "Error.h"
#include "IndexReader.h"

struct libdeflate_decompressor;

namespace kbp {

// The largest index size (and stored size) inflated in one call.
constexpr int64_t kWholeEntryBound = int64_t(16) << 20;
// What the block and the output of all entries inflated in one call may take together.
constexpr int64_t kWholeEntryBudget = int64_t(40) << 20;

class MemoryBudget {
 public:
  explicit MemoryBudget(int64_t bytes) : left_(bytes) {}
  bool TryTake(int64_t bytes);
  void Give(int64_t bytes) { left_.fetch_add(bytes); }

 private:
  std::atomic<int64_t> left_;
};

// The budget of kWholeEntryBudget that all extracting workers of the process share.
MemoryBudget& ProcessWholeEntryBudget();

class WholeInflater {
 public:
  WholeInflater() = default;
  ~WholeInflater();
  WholeInflater(const WholeInflater&) = delete;
  WholeInflater& operator=(const WholeInflater&) = delete;

  // Inflates the zlib stream at the start of `block` into exactly `size` bytes at `out`:
  // Damaged when it is not a sound stream of exactly that size (bytes after its end are not
  // looked at; *sizeDisagrees, when asked, tells a stream that is sound as far as it went but
  // ends short of the size or goes on past it), NoMemory when the decompressor could not be made.
  Error Inflate(const uint8_t* block, size_t stored, uint8_t* out, size_t size,
                bool* sizeDisagrees = nullptr);
  // Inflates the raw deflate data of exactly `stored` bytes at `data`, ending with a final
  // block, into exactly `size` bytes at `out`: Damaged otherwise.
  Error InflateRaw(const uint8_t* data, size_t stored, uint8_t* out, size_t size);

 private:
  libdeflate_decompressor* d_ = nullptr;
};

// What WholeEntryBuffers keeps between entries at most: enough for the many entries of a few
// MB, a fifth of the budget, so that a worker that met one large entry leaves room to the others.
constexpr int64_t kKeptWholeBuffers = int64_t(8) << 20;

// One worker's block and output buffers for entries inflated in one call, kept from one entry to
// the next (a buffer made anew for every entry costs a page fault on every page it is written)
// and counted against the budget as long as they are kept.
class WholeEntryBuffers {
 public:
  WholeEntryBuffers() = default;
  ~WholeEntryBuffers() { Release(); }
  WholeEntryBuffers(const WholeEntryBuffers&) = delete;
  WholeEntryBuffers& operator=(const WholeEntryBuffers&) = delete;

  // Gives `block` room for `stored` bytes and `out` for `size` bytes (their sizes set to those),
  // what they grow by taken from `budget`; false, with nothing kept, when the budget has no room
  // for them or memory is exhausted.
  bool Hold(MemoryBudget& budget, size_t stored, size_t size);
  // After an entry: lets go of buffers larger than kKeptWholeBuffers.
  void Trim();
  // Frees both buffers and gives their room back to the budget.
  void Release();

  ByteBuffer block, out;

 private:
  MemoryBudget* budget_ = nullptr;
  int64_t held_ = 0;  // block's and out's capacity, taken from *budget_
};

// A worker's two inflaters and its whole-entry buffers, kept from one entry to the next.
struct EntryInflaters {
  EntryInflater streaming;
  WholeInflater whole;
  WholeEntryBuffers buffers;
};

// InflateEntryTo (IndexReader.h) the fast way when the entry fits kWholeEntryBound and the
// budget has room for its block and its output, else streaming. The same verdicts; the whole
// output goes to the sink in pieces of a megabyte once it is inflated and checked, and the
// observer can stop the entry before it is read and before it is written. `sizeDisagrees`, when
// asked, tells a Damaged entry whose stream is sound as far as it went but ends short of the
// entry's size or goes on past it.
//
// An entry with a piece map (`pieces`, the extension block's record 5) that matches it is
// inflated a piece at a time in the same way (whatever its size), each piece checked to end exactly where the map
// says and the pieces' Adler-32 against the block's; a piece that does not makes the entry
// Damaged, with what came before it already in the sink (as streaming hands on what it
// inflated). Without a map, or with one that does not match, it streams.
Error InflateEntryTo(EntryInflaters& inflaters, ByteSource& src, const IndexLocation& where,
                     const IndexEntry& entry, Span pieces, ByteSink& sink,
                     CodecObserver* observer = nullptr,
                     MemoryBudget& budget = ProcessWholeEntryBudget(),
                     bool* sizeDisagrees = nullptr);

}  // namespace kbp
