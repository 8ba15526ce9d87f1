// Fuzz target: everything a reader does with an archive it did not write, the way both programs
// do it. The input is taken as a whole file, read once as a plain archive and once as a
// self-extractor: the index found and read within its bound, every line judged by
// ParseIndexLine, every path checked (in bytes, and in UTF-16 as the programs check it after
// decoding; here the bytes are widened one to one, which also brings the superscript digits
// U+00B2, U+00B3 and U+00B9 in), the extension block found and its records read, and every
// file entry inflated to exactly its index size as the programs' workers inflate it (in one call
// where it fits, a piece at a time by its piece map, or streamed).
#include <cstddef>
#include <cstdint>

#include "archive/ByteSink.h"
#include "archive/EntryCodec.h"
#include "archive/EntryPath.h"
#include "archive/ExtensionBlock.h"
#include "archive/IndexReader.h"
#include "archive/WholeInflate.h"

using namespace kbp;

namespace {

// Counts what it is given; refuses more than a budget per input, so that an index that names
// one bomb a thousand times stays one slow input, not a hang.
class CountingSink : public ByteSink {
 public:
  bool Write(const void*, size_t n) override {
    if (n > budget_) return false;
    budget_ -= n;
    return true;
  }

 private:
  size_t budget_ = size_t(64) << 20;
};

void CheckPath(Span path) {
  CheckEntryPath(path);
  char16_t wide[512];
  size_t n = path.size < 512 ? path.size : 512;
  for (size_t i = 0; i < n; ++i) wide[i] = static_cast<unsigned char>(path.data[i]);
  CheckEntryPath(wide, n);
}

void ReadAll(const uint8_t* data, size_t size, Layout layout) {
  MemorySource src(data, size);
  IndexLocation where;
  if (LocateIndex(src, layout, &where) != Error::None) return;
  ByteBuffer text;
  if (ReadIndexText(src, where, &text) != Error::None) return;
  // The extension block, read as the programs read it before the lines: its records are looked
  // at for every line there is and one past the last.
  const size_t lineCount = CountIndexLines(text);
  ExtensionTable extensions;
  extensions.Read(src, where, lineCount);
  for (size_t i = 0; i <= lineCount; ++i) {
    if (const EntryExtras* extras = extensions.For(i)) {
      CheckPath(extras->realName);
      CheckPath(extras->linkTarget);
    }
  }
  EntryInflaters inflaters;
  CountingSink sink;
  LineReader lines(text);
  Span line;
  for (size_t i = 0; lines.Next(&line); ++i) {
    IndexEntry entry;
    // Both programs refuse the archive at the first line without a verdict.
    if (ParseIndexLine(line, &entry) != Error::None) return;
    CheckPath(entry.path);
    const EntryExtras* extras = extensions.For(i);
    if (entry.kind == EntryKind::File &&
        InflateEntryTo(inflaters, src, where, entry, extras ? extras->pieces : Span(), sink) ==
            Error::Io)
      return;  // the budget is spent
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadAll(data, size, Layout::Plain);
  ReadAll(data, size, Layout::SelfExtractor);
  return 0;
}
