// The reading half of the extension block, and the time conversions.
#include "ExtensionBlock.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "EntryCodec.h"
#include "Format.h"
#include "IndexReader.h"

namespace kbp {

namespace {

// Appends inflated bytes up to the bound given to the inflater.
class ContentSink : public ByteSink {
 public:
  explicit ContentSink(ByteBuffer* out) : out_(out) {}
  bool Write(const void* data, size_t n) override { return out_->Append(data, n); }

 private:
  ByteBuffer* out_;
};

// Checks the stored, still compressed bytes in small pieces, so the block's length costs no
// memory. A failed read counts as a mismatch.
bool Crc32Matches(ByteSource& src, int64_t pos, int64_t length, uint32_t expected) {
  uint8_t piece[4096];
  uLong crc = crc32(0, nullptr, 0);
  while (length > 0) {
    size_t n = length < int64_t(sizeof piece) ? static_cast<size_t>(length) : sizeof piece;
    if (!src.ReadAt(pos, piece, n)) return false;
    crc = crc32(crc, piece, static_cast<uInt>(n));
    pos += static_cast<int64_t>(n);
    length -= static_cast<int64_t>(n);
  }
  return static_cast<uint32_t>(crc) == expected;
}

}  // namespace

// Works backwards from the index block: the footer stands directly before it and the extension
// block directly before the footer. Without the magic there is no block; once the magic is found,
// a bad length or checksum means damage.
ExtensionState LocateExtensionBlock(ByteSource& src, const IndexLocation& where,
                                    ExtensionBlockPlace* place) {
  const int64_t footerPos = where.blockPos - kExtensionFooterSize;
  if (footerPos < where.base) return ExtensionState::Absent;
  uint8_t footer[kExtensionFooterSize];
  if (!src.ReadAt(footerPos, footer, sizeof footer)) return ExtensionState::Absent;
  if (std::memcmp(footer, kExtensionMagic, sizeof kExtensionMagic) != 0)
    return ExtensionState::Absent;
  const uint64_t length = GetLE64(footer + 8);
  // Compared unsigned, before the cast, so a huge length cannot turn negative and pass. If 500
  // bytes lie between the base and the footer, 500 is accepted and 501 is not.
  if (length > static_cast<uint64_t>(footerPos - where.base)) return ExtensionState::Damaged;
  place->pos = footerPos - static_cast<int64_t>(length);
  place->length = static_cast<int64_t>(length);
  if (!Crc32Matches(src, place->pos, place->length, GetLE32(footer + 16)))
    return ExtensionState::Damaged;
  int64_t bound = MaxIndexTextLength(where.blockPos - where.base);
  // The smaller of the two bounds later caps how much the block may inflate to.
  place->bound = bound > kMaxExtensionLength ? kMaxExtensionLength : bound;
  return ExtensionState::Present;
}

// Empties the table, so For returns null for every line, and returns Damaged so that callers can
// leave with its result. No half-read table is ever kept.
ExtensionState ExtensionTable::Fail() {
  content_.Release();
  table_.Release();
  lines_ = 0;
  return ExtensionState::Damaged;
}

ExtensionState ExtensionTable::Read(ByteSource& src, const IndexLocation& where,
                                    size_t lineCount) {
  content_.Release();
  table_.Release();
  lines_ = 0;
  ExtensionBlockPlace place;
  switch (LocateExtensionBlock(src, where, &place)) {
    case ExtensionState::Absent:
      return ExtensionState::Absent;
    case ExtensionState::Damaged:
      return Fail();
    case ExtensionState::Present:
      break;
  }
  ByteBuffer content;
  ContentSink sink(&content);
  EntryInflater inflater;
  int64_t produced = 0;
  if (inflater.InflateAtMost(src, place.pos, place.length, place.bound, sink, nullptr,
                             &produced) != Error::None)
    return Fail();
  ExtensionState state = ReadContent(content.data(), content.size(), lineCount);
  // The table's spans point into these bytes. Moving hands over the same allocation, so they stay
  // valid, whereas a copy would leave them dangling once `content` is destroyed.
  if (state == ExtensionState::Present) content_ = static_cast<ByteBuffer&&>(content);
  return state;
}

// Builds one EntryExtras per index line, then walks the records, which may come in any line order.
// The spans it stores refer to `content`, so a direct caller must keep those bytes alive as long
// as the table is used.
ExtensionState ExtensionTable::ReadContent(const uint8_t* content, size_t size,
                                           size_t lineCount) {
  table_.Release();
  lines_ = 0;
  if (size < 4) return Fail();
  const uint32_t count = GetLE32(content);
  // The count is checked against the bytes, never used to size anything.
  if (lineCount > SIZE_MAX / sizeof(EntryExtras) ||
      !table_.Resize(lineCount * sizeof(EntryExtras)))
    return Fail();
  EntryExtras* table = reinterpret_cast<EntryExtras*>(table_.data());
  // Resize leaves the bytes uninitialised, so each element is constructed in place. Release frees
  // them without running destructors, so EntryExtras must not own resources.
  for (size_t i = 0; i < lineCount; ++i) new (&table[i]) EntryExtras();
  lines_ = lineCount;

  size_t at = 4;
  for (uint32_t r = 0; r < count; ++r) {
    // `at` never passes `size`, so this subtraction cannot wrap, as adding an unchecked length to
    // `at` might.
    if (size - at < static_cast<size_t>(kExtensionRecordHeader)) return Fail();
    const uint32_t line = GetLE32(content + at);
    const uint8_t kind = content[at + 4];
    const uint32_t length = GetLE32(content + at + 5);
    at += kExtensionRecordHeader;
    // With 10 bytes left, a length of 10 fits and 11 fails.
    if (length > size - at) return Fail();
    const uint8_t* payload = content + at;
    at += length;

    EntryExtras scratch;  // takes the records of lines that do not exist, checked all the same
    // Must come before ReadRecord, which reads the payload without checking its length.
    if (!RecordLengthFits(kind, length)) return Fail();
    ReadRecord(kind, payload, length, line < lineCount ? &table[line] : &scratch);
  }
  // Bytes left over after the last counted record make the whole block damaged.
  if (at != size) return Fail();
  return ExtensionState::Present;
}

// Known kinds have strict lengths: pieces of 8 or 12 bytes pass, 4 or 10 do not. Unknown kinds
// pass at any length and are skipped by ReadRecord.
bool RecordLengthFits(uint8_t kind, uint32_t length) {
  switch (kind) {
    case kExtensionTime: return length == 8;
    case kExtensionAttributes: return length == 4 || length == 8;
    case kExtensionRealName:
    case kExtensionLinkTarget: return length >= 1 && length <= kMaxExtensionPayload;
    case kExtensionPieces: return length >= 8 && length % 4 == 0 && length <= kMaxExtensionPayload;
    default: return true;  // a kind of a later writer
  }
}

// Needs a length that RecordLengthFits has accepted. A repeated kind for the same line overwrites
// the earlier value.
void ReadRecord(uint8_t kind, const uint8_t* payload, uint32_t length, EntryExtras* extras) {
  const Span bytes(reinterpret_cast<const char*>(payload), length);
  switch (kind) {
    case kExtensionTime:
      extras->hasTime = true;
      extras->time = GetLE64(payload);
      break;
    case kExtensionAttributes:
      extras->hasAttributes = true;
      extras->attributes = GetLE32(payload) & kKeptAttributes;
      // The mode is optional: 4 bytes carry attributes alone, 8 bytes carry the mode after them.
      extras->hasMode = length == 8;
      extras->mode = length == 8 ? GetLE32(payload + 4) & kKeptModeBits : 0;
      break;
    case kExtensionRealName: extras->realName = bytes; break;
    case kExtensionLinkTarget: extras->linkTarget = bytes; break;
    case kExtensionPieces: extras->pieces = bytes; break;
    default: break;
  }
}

// The pointer holds only until the table is read again or destroyed.
const EntryExtras* ExtensionTable::For(size_t line) const {
  if (line >= lines_) return nullptr;
  return reinterpret_cast<const EntryExtras*>(table_.data()) + line;
}

size_t CountIndexLines(const ByteBuffer& text) {
  LineReader lines(text);
  Span line;
  size_t n = 0;
  while (lines.Next(&line)) ++n;
  return n;
}

namespace {
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600;
// One unit is 100 nanoseconds.
constexpr uint64_t kUnitsPerSecond = 10000000;
}  // namespace

// Unix second 0 with 500 nanoseconds becomes 116444736000000005. Times before 1601 become 0, and
// nanoseconds below a full unit are dropped.
uint64_t TimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
  if (seconds < -kEpochDifference) return 0;
  const uint64_t since1601 = static_cast<uint64_t>(seconds + kEpochDifference);
  // The limit keeps one whole second spare, so adding the fraction cannot wrap.
  if (since1601 > (UINT64_MAX - kUnitsPerSecond) / kUnitsPerSecond) return UINT64_MAX;
  return since1601 * kUnitsPerSecond + (nanoseconds % 1000000000u) / 100;
}

// The fraction is never negative, so times before 1970 round the seconds down: 116444735999999999
// gives -1 second and 999999900 nanoseconds.
void TimeToUnix(uint64_t time, int64_t* seconds, uint32_t* nanoseconds) {
  *seconds = static_cast<int64_t>(time / kUnitsPerSecond) - kEpochDifference;
  *nanoseconds = static_cast<uint32_t>(time % kUnitsPerSecond) * 100;
}

}  // namespace kbp
