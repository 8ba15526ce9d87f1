// The extension block: what the six fields of an index line have no room for (a file's time and
// attributes, its real name, a link's target), kept where no reader that follows the index
// looks. The layout is in Format.h.
//
//   ExtensionWriter  collects records while a writer adds its index lines and makes the block
//                    and its footer, which go in front of the index block
//   ExtensionTable   finds the block from the index block's position, checks it and gives each
//                    index line its records
//
// The block is untrusted input: a reader that finds it damaged in any way drops it whole (the
// archive is then read as one without it) and says so once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteBuffer.h"
#include "ByteSource.h"
#include "Error.h"
#include "Span.h"

namespace kbp {

struct IndexLocation;

// Windows' attribute bits that the block keeps; the others are dropped on both sides.
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeHidden = 0x02;
constexpr uint32_t kAttributeSystem = 0x04;
constexpr uint32_t kAttributeArchive = 0x20;
constexpr uint32_t kKeptAttributes =
    kAttributeReadOnly | kAttributeHidden | kAttributeSystem | kAttributeArchive;
// The POSIX permission bits the block keeps (set-user-ID, set-group-ID, sticky, rwx x 3).
constexpr uint32_t kKeptModeBits = 07777;

// What the block says about one index line. Absent records leave their `has` flag false.
struct EntryExtras {
  bool hasTime = false;
  bool hasAttributes = false;
  bool hasMode = false;
  uint64_t time = 0;        // 100-ns units since 1601-01-01 00:00 UTC
  uint32_t attributes = 0;  // within kKeptAttributes
  uint32_t mode = 0;        // within kKeptModeBits
  Span realName;            // UTF-8, '/' between names; empty when none
  Span linkTarget;          // UTF-8 bytes as the link held them; empty when none
  Span pieces;              // the piece map's payload (PieceMap.h); empty when none
};

// Whether a record of `kind` may have a payload of `length` bytes; any length for a kind this
// reader does not know. A block with a record that may not is damaged.
bool RecordLengthFits(uint8_t kind, uint32_t length);
// Puts a record whose length fits into `extras`: numbers read from `payload`, texts and the
// piece map as spans of it. A kind this reader does not know changes nothing.
void ReadRecord(uint8_t kind, const uint8_t* payload, uint32_t length, EntryExtras* extras);

class ExtensionWriter {
 public:
  ExtensionWriter();
  void AddTime(uint32_t line, uint64_t time);
  void AddAttributes(uint32_t line, uint32_t attributes);
  void AddAttributes(uint32_t line, uint32_t attributes, uint32_t mode);
  void AddRealName(uint32_t line, const char* utf8, size_t size);
  void AddLinkTarget(uint32_t line, const char* bytes, size_t size);
  // The piece map's payload (PieceMap.h), when it is no longer than kMaxExtensionPayload.
  void AddPieces(uint32_t line, const uint8_t* payload, size_t size);
  // Any record at all, for tests that write what no writer of ours writes.
  void AddRecord(uint32_t line, uint8_t kind, const void* payload, size_t size);

  // The compressed block followed by its footer, appended to `out`; NoMemory when a record
  // could not be kept.
  Error AppendBlock(ByteBuffer* out) const;
  size_t RecordCount() const { return count_; }

 private:
  ByteBuffer content_;  // the record count (filled in by AppendBlock) and the records
  uint32_t count_ = 0;
  bool failed_ = false;
};

enum class ExtensionState {
  Absent,   // no footer in front of the index block: an archive written without the block
  Present,  // read and sound
  Damaged,  // a footer, but the block fails a check; read as if absent
};

// Where the block of the archive at `where` is: Absent without a footer, Damaged when the footer
// points outside the archive or the block's CRC-32 does not match; Present with its position,
// length and the bound of its content.
struct ExtensionBlockPlace {
  int64_t pos = 0, length = 0, bound = 0;
};
ExtensionState LocateExtensionBlock(ByteSource& src, const IndexLocation& where,
                                    ExtensionBlockPlace* place);

class ExtensionTable {
 public:
  ExtensionTable() = default;
  ExtensionTable(const ExtensionTable&) = delete;
  ExtensionTable& operator=(const ExtensionTable&) = delete;

  // Looks for the block of the archive at `where`, whose index has `lineCount` lines. Records
  // for other lines and of unknown kinds are skipped. Whatever the outcome, For() answers.
  ExtensionState Read(ByteSource& src, const IndexLocation& where, size_t lineCount);
  // The same over the block's inflated content (tests, the fuzz target).
  ExtensionState ReadContent(const uint8_t* content, size_t size, size_t lineCount);
  // The records of line `line` (counted from 0), or null when it has none.
  const EntryExtras* For(size_t line) const;

 private:
  ExtensionState Fail();

  ByteBuffer content_;
  ByteBuffer table_;  // lineCount EntryExtras, or nothing
  size_t lines_ = 0;
};

// The number of lines in an index text, counted as LineReader counts them.
size_t CountIndexLines(const ByteBuffer& text);

// Times: 100-ns units since 1601 against seconds and nanoseconds since 1970. A time before
// 1601 cannot be written and becomes 1601; a time the other way that passes 64-bit seconds does
// not occur (the count is unsigned 64-bit).
uint64_t TimeFromUnix(int64_t seconds, uint32_t nanoseconds);
void TimeToUnix(uint64_t time, int64_t* seconds, uint32_t* nanoseconds);

}  // namespace kbp
