// The encoding half of the index codec, used by the archiver.
#include "IndexCodec.h"
#include "EntryCodec.h"
#include "Format.h"

namespace kbp {

StringList& AddIndexLine(std::unique_ptr<StringList>& list,
                         std::initializer_list<std::string_view> fields) {
  if (!list) list = std::make_unique<StringList>();
  std::string line;
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) line += '|';
    first = false;
    line.append(f.data(), f.size());
  }
  list->push_back(std::move(line));
  return *list;
}

std::string IndexText(const StringList& lines) {
  size_t total = 0;
  for (const std::string& l : lines) total += l.size() + 2;
  std::string text;
  text.reserve(total);
  for (const std::string& l : lines) {
    text += l;
    text += "\r\n";
  }
  return text;
}

Error CompressString(const char* text, size_t size, ByteBuffer* block) {
  // The length and the text in one buffer, deflated as a file of those bytes.
  ByteBuffer content;
  uint8_t length[4];
  PutLE32(length, static_cast<uint32_t>(size));
  if (!content.Reserve(sizeof length + size) || !content.Append(length, sizeof length) ||
      !content.Append(text, size))
    return Error::NoMemory;
  return DeflateAll(content.data(), content.size(), block);
}

}  // namespace kbp
