/*
 * Turns finished index lines into the bytes that close an archive. The two line builders fix the
 * field order, and BuildArchiveTail joins and compresses the lines, then appends the result to the
 * caller's buffer behind what it already holds.
 */
#include "ArchiveTail.h"

#include "ExtensionBlock.h"
#include "Format.h"

namespace kbp {

void AddFileLine(std::unique_ptr<StringList>& lines, const std::string& path, int64_t offset,
                 int64_t size, int64_t stored, const std::string& ratio) {
  AddIndexLine(lines, {"FILE", path, std::to_string(offset), std::to_string(size),
                       std::to_string(stored), ratio});
}

void AddFolderLine(std::unique_ptr<StringList>& lines, const std::string& path) {
  AddIndexLine(lines, {"DIRECTORY", path, "-", "0", "0", "0"});
}

Error BuildArchiveTail(const StringList& lines, ByteBuffer* tail) {
  return BuildArchiveTail(lines, nullptr, tail);
}

Error BuildArchiveTail(const StringList& lines, const ExtensionWriter* extensions,
                       ByteBuffer* tail) {
  if (extensions) {
    if (Error e = extensions->AppendBlock(tail); e != Error::None) return e;
  }
  const std::string text = IndexText(lines);
  ByteBuffer block;
  if (Error e = CompressString(text.data(), text.size(), &block); e != Error::None) return e;
  // L counts the compressed block alone, without itself or the marker: a block of 300 bytes stores
  // 300.
  uint8_t length[8];
  PutLE64(length, block.size());
  // Append stops at the first failure, so after NoMemory `tail` may hold part of the ending.
  if (!tail->Append(block.data(), block.size()) || !tail->Append(length, sizeof length) ||
      !tail->Append(kEndMarker, sizeof kEndMarker))
    return Error::NoMemory;
  return Error::None;
}

}  // namespace kbp
