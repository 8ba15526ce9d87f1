// Archives and self-extractors made for the tests with the project's own codec: DeflateAll for
// the entry blocks, AddIndexLine / IndexText / CompressString for the index block, then the
// trailer. Lines the writer never produces (hostile paths, bogus numbers) go in with Line(), and
// the parts can be taken apart to damage them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/IndexCodec.h"

namespace kbp {
class ExtensionWriter;
}

namespace kbptest {

class ArchiveBuilder {
 public:
  struct Block {
    int64_t offset;  // from the archive's first byte
    int64_t size;
  };

  // A file entry: its block is appended and its FILE line added.
  ArchiveBuilder& File(const std::string& path, const std::string& data);
  // A folder line.
  ArchiveBuilder& Folder(const std::string& path);
  // An index line exactly as given.
  ArchiveBuilder& Line(const std::string& line);
  // Bytes appended to the body without a line; returns their offset.
  int64_t AppendRaw(const std::string& bytes);

  const std::string& Body() const { return body_; }
  const std::vector<Block>& Blocks() const { return blocks_; }
  std::string IndexText() const;
  // The index block of this archive's lines.
  std::string IndexBlock() const;
  // Body, index block and trailer.
  std::string Build() const;
  // Body, the given extension block (with its footer), index block and trailer.
  std::string Build(const std::string& extensionBlock) const;

 private:
  std::string body_;
  std::unique_ptr<kbp::StringList> lines_;
  std::vector<Block> blocks_;
};

std::string Le64(uint64_t v);
std::string Le32(uint32_t v);
// One complete zlib stream at level 9 of the bytes.
std::string Deflate(const std::string& data);
// A zlib stream of `head` and then `size` copies of `c`, made of one compressed megabyte used
// again and again: the shape of a bomb, which inflates to a thousand times its few bytes (1 GiB
// in about a megabyte), made in milliseconds.
std::string DeflateRepeated(uint64_t size, char c = 0, const std::string& head = "");
// The index block of an index text (the length and the text, compressed).
std::string IndexBlockOf(const std::string& text);
// The trailer of an index block of length L.
std::string Trailer(uint64_t indexBlockLength);
// An extension block and its footer, as a writer puts them in front of the index block.
std::string ExtensionBlockOf(const kbp::ExtensionWriter& writer);
// stub + archive + stub length.
std::string SelfExtractor(const std::string& stub, const std::string& archive);
// Bytes that are not all alike, for file contents.
std::string Pattern(size_t size, uint32_t seed);

}  // namespace kbptest
