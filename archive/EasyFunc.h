// The index codec shared by the archiver and the stub.
//
//   AddIndexLine     joins fields with '|' and appends them to a list of index lines
//   IndexText        the text form of that list: every line followed by CR LF
//   CompressString   index text -> index block (zlib level 9 of [int32 LE length][text])
//   DecompressString index block -> index text; it takes the block and frees it
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ByteBuffer.h"
#include "Error.h"

namespace kbp {

using StringList = std::vector<std::string>;

// Appends one line to `list`, creating the list first when there is none, and returns it.
StringList& AddIndexLine(std::unique_ptr<StringList>& list,
                         std::initializer_list<std::string_view> fields);

std::string IndexText(const StringList& lines);

Error CompressString(const char* text, size_t size, ByteBuffer* block);

// Inflates the block and gives back its N bytes of text; bytes after them are ignored. The
// block is consumed whether or not this succeeds.
Error DecompressString(ByteBuffer block, ByteBuffer* text);

}  // namespace kbp
