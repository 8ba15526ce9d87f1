#include "ArchiveBuilder.h"

#include <cstdio>

#include "archive/ByteBuffer.h"
#include "archive/EntryCodec.h"
#include "archive/Format.h"

namespace kbptest {

namespace {

std::string Str(const kbp::ByteBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

}  // namespace

std::string Le64(uint64_t v) {
  uint8_t b[8];
  kbp::PutLE64(b, v);
  return std::string(reinterpret_cast<const char*>(b), 8);
}

std::string Le32(uint32_t v) {
  uint8_t b[4];
  kbp::PutLE32(b, v);
  return std::string(reinterpret_cast<const char*>(b), 4);
}

std::string Deflate(const std::string& data) {
  kbp::ByteBuffer block;
  if (kbp::DeflateAll(data.data(), data.size(), &block) != kbp::Error::None) return {};
  return Str(block);
}

std::string IndexBlockOf(const std::string& text) {
  kbp::ByteBuffer block;
  if (kbp::CompressString(text.data(), text.size(), &block) != kbp::Error::None) return {};
  return Str(block);
}

std::string Trailer(uint64_t indexBlockLength) {
  return Le64(indexBlockLength) + std::string(5, '\xFF');
}

std::string SelfExtractor(const std::string& stub, const std::string& archive) {
  return stub + archive + Le64(stub.size());
}

std::string Pattern(size_t size, uint32_t seed) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>((x >> 16) % 23 + 'a');  // compressible, but not trivially
  }
  return s;
}

ArchiveBuilder& ArchiveBuilder::File(const std::string& path, const std::string& data) {
  std::string block = Deflate(data);
  int64_t offset = AppendRaw(block);
  blocks_.push_back({offset, static_cast<int64_t>(block.size())});
  char ratio[32];
  double rate = data.empty() ? 0.0 : (1.0 - double(block.size()) / double(data.size())) * 100.0;
  std::snprintf(ratio, sizeof ratio, "%.2f %%", rate);
  kbp::AddIndexLine(lines_, {"FILE", path, std::to_string(offset), std::to_string(data.size()),
                             std::to_string(block.size()), ratio});
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Folder(const std::string& path) {
  kbp::AddIndexLine(lines_, {"DIRECTORY", path, "-", "0", "0", "0"});
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Line(const std::string& line) {
  kbp::AddIndexLine(lines_, {line});
  return *this;
}

int64_t ArchiveBuilder::AppendRaw(const std::string& bytes) {
  int64_t offset = static_cast<int64_t>(body_.size());
  body_ += bytes;
  return offset;
}

std::string ArchiveBuilder::IndexText() const {
  return lines_ ? kbp::IndexText(*lines_) : std::string();
}

std::string ArchiveBuilder::IndexBlock() const { return IndexBlockOf(IndexText()); }

std::string ArchiveBuilder::Build() const {
  std::string index = IndexBlock();
  return body_ + index + Trailer(index.size());
}

}  // namespace kbptest
