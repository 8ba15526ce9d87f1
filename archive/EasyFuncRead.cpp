// DecompressString, the decoding half of the index codec; the stub links only this half.
#include <zlib.h>

#include "EasyFunc.h"
#include "EntryCodec.h"
#include "Format.h"

namespace kbp {

Error DecompressString(ByteBuffer block, ByteBuffer* text) {
  text->Clear();
  ByteBuffer content;
  Error e = InflateEntry(block.data(), block.size(), 0, &content);
  block.Release();
  if (e != Error::None && e != Error::Truncated) return e;
  if (content.size() < 4) return Error::Truncated;
  int32_t n = static_cast<int32_t>(GetLE32(content.data()));
  if (n < 0) return Error::OutOfRange;
  if (content.size() - 4 < static_cast<uint32_t>(n)) return Error::Truncated;
  if (!text->Append(content.data() + 4, static_cast<size_t>(n))) return Error::NoMemory;
  return Error::None;
}

}  // namespace kbp
