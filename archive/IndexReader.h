// Finding and reading the index of an archive, the one reader both programs use.
//
// LocateIndex reads the trailer (and, for a self-extractor, the stub length) and checks that
// every length lands inside the file before anything is allocated; ReadIndexText inflates the
// index block within its bound; LineReader cuts the text into lines and ParseIndexLine gives the
// verdict on each; InflateEntryTo checks the range of a FILE entry's block and streams it out.
#pragma once

#include <cstdint>

#include "ByteBuffer.h"
#include "ByteSink.h"
#include "ByteSource.h"
#include "EntryCodec.h"
#include "Error.h"
#include "Format.h"
#include "Span.h"

namespace kbp {

enum class Layout {
  Plain,          // the file is a plain archive
  SelfExtractor,  // the file may be a stub with an archive behind it (stub length last)
};

struct IndexLocation {
  int64_t fileSize = 0;
  int64_t base = 0;        // position of the archive's first byte in the file (S, or 0)
  int64_t blockPos = 0;    // position of the index block
  int64_t blockLength = 0; // L
};

Error LocateIndex(ByteSource& src, Layout layout, IndexLocation* out);

// Reads the index block in pieces and gives back the index text, which may not pass
// MaxIndexTextLength of the archive body (Format.h); the stream must reach its end.
Error ReadIndexText(ByteSource& src, const IndexLocation& where, ByteBuffer* text);

// Breaks the index text into lines at CR LF, a lone CR or a lone LF; the break after the last
// line gives no extra empty line.
class LineReader {
 public:
  LineReader(const char* text, size_t size) : p_(text), end_(text + size) {}
  explicit LineReader(const ByteBuffer& text)
      : LineReader(reinterpret_cast<const char*>(text.data()), text.size()) {}
  bool Next(Span* line);

 private:
  const char* p_;
  const char* end_;
};

// The fields of one index line, cut at every '|'. Fields past the sixth are counted but not
// kept.
struct IndexFields {
  Span field[kIndexFieldCount];
  size_t count = 0;
};
IndexFields SplitIndexLine(Span line);

// A decimal number field: an optional minus sign and digits, nothing else, within 64 bits.
Error ParseDecimal64(Span text, int64_t* value);

enum class EntryKind { File, Folder };
struct IndexEntry { EntryKind kind; Span path; int64_t offset = 0, size = 0, stored = 0; };

// The one verdict on an index line, shared by both programs: the entry, or the error
// (MissingField, BadNumber, ...) that makes both refuse the archive at that line.
//   - Every line has exactly six fields (MissingField, ExtraField).
//   - Field 1 compared byte for byte with "FILE" makes a file; any other kind ("DIRECTORY",
//     "file", "FILEX", an empty one) stands for a folder.
//   - A file's offset, size and stored size (fields 3 to 5) are decimal digits only, no sign,
//     within 63 bits (BadNumber). A folder's fields 3 to 6 and every ratio are not read.
//   - The path (field 2) is given as it stands; CheckEntryPath judges it.
Error ParseIndexLine(Span line, IndexEntry* out);

// Where the block of a file entry begins in the file: base + offset, after checking that the
// block lies inside the file behind the archive's first byte (OutOfRange).
Error LocateEntryBlock(const IndexLocation& where, int64_t offset, int64_t stored,
                       int64_t* pos);

// Extracts a file entry: its block's range checked (LocateEntryBlock), then inflated into
// `sink` with the entry's size as the exact output size (EntryInflater::InflateTo).
Error InflateEntryTo(EntryInflater& inflater, ByteSource& src, const IndexLocation& where,
                     const IndexEntry& entry, ByteSink& sink, CodecObserver* observer = nullptr);

// Copies the entry block that starts at `offset` (relative to the archive) and is `stored`
// bytes long, after checking that it lies inside the file (LocateEntryBlock).
Error ReadEntryBlock(ByteSource& src, const IndexLocation& where, int64_t offset, int64_t stored,
                     ByteBuffer* block);

}  // namespace kbp
