// Finding and reading the index of an archive, the one reader both programs use.
//
// LocateIndex reads the trailer (and, for a self-extractor, the stub length) and checks that
// every length lands inside the file before anything is allocated; ReadIndexText inflates the
// index block; LineReader and SplitIndexLine cut the text into lines and fields;
// ReadEntryBlock copies one entry block after checking its range.
#pragma once

#include <cstdint>

#include "ByteBuffer.h"
#include "ByteSource.h"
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

// Reads the index block and gives back the index text.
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

// Copies the entry block that starts at `offset` (relative to the archive) and is `stored`
// bytes long, after checking that it lies inside the file.
Error ReadEntryBlock(ByteSource& src, const IndexLocation& where, int64_t offset, int64_t stored,
                     ByteBuffer* block);

}  // namespace kbp
