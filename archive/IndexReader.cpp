/*
 * Finds the index of an archive, reads its text and turns a line into an entry. LocateIndex comes
 * first, since the other steps rely on the positions it has checked; ReadIndexText, LineReader and
 * ParseIndexLine follow. An entry's offset and stored size are still only numbers after parsing,
 * and LocateEntryBlock holds them against the file before the block is read or inflated.
 * LocateIndex and ParseIndexLine build their result in a local, so a failure leaves the caller's
 * output untouched.
 */
#include "IndexReader.h"

#include <cstring>

#include "IndexCodec.h"

namespace kbp {

bool MemorySource::ReadAt(int64_t pos, void* dst, size_t n) {
  // The room left is found by subtraction because pos + n could wrap around. Reading zero bytes at
  // the very end succeeds.
  if (pos < 0 || static_cast<uint64_t>(pos) > size_ || n > size_ - static_cast<size_t>(pos))
    return false;
  // memcpy must not be given a null pointer, even for zero bytes.
  if (n > 0) std::memcpy(dst, data_ + pos, n);
  return true;
}

namespace {

Error ReadLE64(ByteSource& src, int64_t pos, int64_t* value) {
  uint8_t b[8];
  if (!src.ReadAt(pos, b, sizeof b)) return Error::Io;
  *value = static_cast<int64_t>(GetLE64(b));
  return Error::None;
}

}  // namespace

Error LocateIndex(ByteSource& src, Layout layout, IndexLocation* out) {
  IndexLocation loc;
  loc.fileSize = src.Size();
  if (loc.fileSize < 0) return Error::Io;

  int64_t tail = kTrailerSize;
  if (layout == Layout::SelfExtractor) {
    if (loc.fileSize < kStubLengthSize) return Error::OutOfRange;
    if (Error e = ReadLE64(src, loc.fileSize - kStubLengthSize, &loc.base); e != Error::None)
      return e;
    // A stub length of 0 means that no stub is there, so the plain trailer size stays.
    if (loc.base != 0) tail = kSelfExtractorTail;
  }
  if (loc.base < 0 || loc.fileSize < tail || loc.base > loc.fileSize - tail)
    return Error::OutOfRange;

  if (Error e = ReadLE64(src, loc.fileSize - tail, &loc.blockLength); e != Error::None) return e;
  // The index block must lie between the archive's first byte and its trailer.
  if (loc.blockLength < 0 || loc.blockLength > loc.fileSize - tail - loc.base)
    return Error::OutOfRange;
  loc.blockPos = loc.fileSize - tail - loc.blockLength;
  *out = loc;
  return Error::None;
}

Error ReadIndexText(ByteSource& src, const IndexLocation& where, ByteBuffer* text) {
  // The bytes between the archive's first byte and its index block decide how long the text may
  // be.
  int64_t bound = MaxIndexTextLength(where.blockPos - where.base);
  return DecompressIndex(src, where.blockPos, where.blockLength, bound, text);
}

bool LineReader::Next(Span* line) {
  if (p_ >= end_) return false;
  const char* start = p_;
  while (p_ < end_ && *p_ != '\r' && *p_ != '\n') ++p_;
  *line = Span(start, static_cast<size_t>(p_ - start));
  if (p_ < end_) {
    // CR LF counts as one break, while CR LF CR LF gives an empty line between its two breaks.
    if (*p_ == '\r' && p_ + 1 < end_ && p_[1] == '\n') ++p_;
    ++p_;
  }
  return true;
}

IndexFields SplitIndexLine(Span line) {
  // No trail byte of a code page 949 character is '|', so a byte split is a character split.
  IndexFields f;
  size_t start = 0;
  // i runs up to line.size itself, so the end closes the last field: an empty line has one field,
  // and "a|" has two, the second empty.
  for (size_t i = 0; i <= line.size; ++i) {
    if (i == line.size || line.data[i] == '|') {
      if (f.count < kIndexFieldCount) f.field[f.count] = Span(line.data + start, i - start);
      ++f.count;
      start = i + 1;
    }
  }
  return f;
}

Error ParseDecimal64(Span text, int64_t* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size && text[i] == '-') {
    negative = true;
    ++i;
  }
  // Refuses an empty text and a lone minus sign.
  if (i == text.size) return Error::BadNumber;
  uint64_t v = 0;
  // The negative side reaches one further, so that INT64_MIN can be read.
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  for (; i < text.size; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return Error::BadNumber;
    unsigned d = static_cast<unsigned>(c - '0');
    // Tests v * 10 + d against the limit without overflowing. For a positive number with v =
    // 922337203685477580, the digit 7 passes, but 8 lowers the quotient to 922337203685477579 and
    // is refused.
    if (v > (limit - d) / 10) return Error::BadNumber;
    v = v * 10 + d;
  }
  *value = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return Error::None;
}

namespace {

// An index number: decimal digits only, within 63 bits.
Error ParseCount(Span text, int64_t* value) {
  // The sign is refused here because ParseDecimal64 would take "-0" as 0.
  if (text.empty() || text[0] == '-') return Error::BadNumber;
  return ParseDecimal64(text, value);
}

}  // namespace

Error ParseIndexLine(Span line, IndexEntry* out) {
  IndexFields f = SplitIndexLine(line);
  if (f.count < kIndexFieldCount) return Error::MissingField;
  if (f.count > kIndexFieldCount) return Error::ExtraField;
  IndexEntry entry;
  entry.kind = f.field[0].Equals("FILE") ? EntryKind::File : EntryKind::Folder;
  entry.path = f.field[1];
  if (entry.kind == EntryKind::File) {
    if (Error e = ParseCount(f.field[2], &entry.offset); e != Error::None) return e;
    if (Error e = ParseCount(f.field[3], &entry.size); e != Error::None) return e;
    if (Error e = ParseCount(f.field[4], &entry.stored); e != Error::None) return e;
  }
  *out = entry;
  return Error::None;
}

Error LocateEntryBlock(const IndexLocation& where, int64_t offset, int64_t stored,
                       int64_t* pos) {
  // Subtracting keeps huge values from overflowing a sum. With fileSize 1000, base 200 and offset
  // 700, a stored size of 100 passes and 101 does not.
  if (offset < 0 || stored < 0 || offset > where.fileSize - where.base ||
      stored > where.fileSize - where.base - offset)
    return Error::OutOfRange;
  *pos = where.base + offset;
  return Error::None;
}

Error InflateEntryTo(EntryInflater& inflater, ByteSource& src, const IndexLocation& where,
                     const IndexEntry& entry, ByteSink& sink, CodecObserver* observer) {
  int64_t pos = 0;
  if (Error e = LocateEntryBlock(where, entry.offset, entry.stored, &pos); e != Error::None)
    return e;
  return inflater.InflateTo(src, pos, entry.stored, entry.size, sink, observer);
}

Error ReadEntryBlock(ByteSource& src, const IndexLocation& where, int64_t offset, int64_t stored,
                     ByteBuffer* block) {
  int64_t pos = 0;
  if (Error e = LocateEntryBlock(where, offset, stored, &pos); e != Error::None) return e;
  // Where size_t has 32 bits, a stored size may be valid for the file and still too large for
  // memory.
  if (static_cast<uint64_t>(stored) > SIZE_MAX || !block->Resize(static_cast<size_t>(stored)))
    return Error::NoMemory;
  if (!src.ReadAt(pos, block->data(), block->size())) return Error::Io;
  return Error::None;
}

}  // namespace kbp
