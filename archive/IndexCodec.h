// The index codec shared by the archiver and the stub.
//
//   AddIndexLine     joins fields with '|' and appends them to a list of index lines
//   IndexText        the text form of that list: every line followed by CR LF
//   CompressString   index text -> index block (zlib level 9 of [int32 LE length][text])
//   DecompressString index block -> index text; it takes the block and frees it
//   DecompressIndex  the same, reading the block from a file in pieces, with a bound
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ByteBuffer.h"
#include "ByteSource.h"
#include "Error.h"

namespace kbp {

using StringList = std::vector<std::string>;

// Appends one line to `list`, creating the list first when there is none, and returns it.
StringList& AddIndexLine(std::unique_ptr<StringList>& list,
                         std::initializer_list<std::string_view> fields);

std::string IndexText(const StringList& lines);

Error CompressString(const char* text, size_t size, ByteBuffer* block);

// Inflates the index block of `length` bytes at `pos` of `src`, read in pieces, and gives back its
// N bytes of text; inflated bytes after them are ignored. The stream must end within the block
// (Truncated otherwise, as for a content shorter than 4 + N bytes). N may not pass `bound`
// (OutOfRange), and inflation stops as soon as the content passes 4 + bound (Damaged); the text
// is held whole, its memory taken once (NoMemory when that fails).
Error DecompressIndex(ByteSource& src, int64_t pos, int64_t length, int64_t bound,
                      ByteBuffer* text);

// DecompressIndex over a block in memory, with the bound that no index passes whatever the
// archive (kMaxIndexTextLength). The block is consumed whether or not this succeeds.
Error DecompressString(ByteBuffer block, ByteBuffer* text);

}  // namespace kbp
