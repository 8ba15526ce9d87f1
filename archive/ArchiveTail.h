// The end of an archive that a writer appends after the last entry block: the index block made
// from the index lines, its length L (8 bytes, little-endian) and the end marker (Format.h).
// And the two kinds of index line a writer produces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ByteBuffer.h"
#include "IndexCodec.h"
#include "Error.h"

namespace kbp {

// FILE|path|offset|size|stored|ratio
void AddFileLine(std::unique_ptr<StringList>& lines, const std::string& path, int64_t offset,
                 int64_t size, int64_t stored, const std::string& ratio);
// DIRECTORY|path|-|0|0|0
void AddFolderLine(std::unique_ptr<StringList>& lines, const std::string& path);

class ExtensionWriter;

// Index block, L and end marker, appended to `tail`; with `extensions`, the extension block and
// its footer in front of them.
Error BuildArchiveTail(const StringList& lines, ByteBuffer* tail);
Error BuildArchiveTail(const StringList& lines, const ExtensionWriter* extensions,
                       ByteBuffer* tail);

}  // namespace kbp
