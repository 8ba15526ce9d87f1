// Fuzz target: everything a reader does with an archive it did not write. The input is taken
// as a whole file, read once as a plain archive and once as a self-extractor.
#include <cstddef>
#include <cstdint>

#include "archive/EntryCodec.h"
#include "archive/EntryPath.h"
#include "archive/IndexReader.h"

using namespace kbp;

static void ReadAll(const uint8_t* data, size_t size, Layout layout) {
  MemorySource src(data, size);
  IndexLocation where;
  if (LocateIndex(src, layout, &where) != Error::None) return;
  ByteBuffer text;
  if (ReadIndexText(src, where, &text) != Error::None) return;
  LineReader lines(text);
  Span line;
  while (lines.Next(&line)) {
    IndexFields f = SplitIndexLine(line);
    if (f.count < 5) continue;
    CheckEntryPath(f.field[1]);
    int64_t offset, size64, stored;
    if (ParseDecimal64(f.field[2], &offset) != Error::None) continue;
    if (ParseDecimal64(f.field[3], &size64) != Error::None) continue;
    if (ParseDecimal64(f.field[4], &stored) != Error::None) continue;
    ByteBuffer block, out;
    if (ReadEntryBlock(src, where, offset, stored, &block) != Error::None) continue;
    InflateEntry(block.data(), block.size(), size64, &out);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadAll(data, size, Layout::Plain);
  ReadAll(data, size, Layout::SelfExtractor);
  return 0;
}
