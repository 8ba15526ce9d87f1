/*
 * Puts test archives together in memory as byte strings. The builder's calls grow two things side
 * by side: the body, where compressed blocks lie end to end, and the index lines that point into
 * it by offset. Build reads both without changing them and compresses the lines anew, so a builder
 * can be built, extended and built again. The free functions make the single parts; those that
 * call the project's own codec return an empty string when it fails.
 */
#include "ArchiveBuilder.h"

#include <zlib.h>

#include <cstdio>

#include "archive/ByteBuffer.h"
#include "archive/EntryCodec.h"
#include "archive/ExtensionBlock.h"
#include "archive/Format.h"

namespace kbptest {

namespace {

std::string Str(const kbp::ByteBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// A segment of raw deflate data that ends on a byte boundary with the history reset (a full
// flush), so that segments can be put one after another.
std::string RawSegment(const std::string& in) {
  z_stream z = {};
  // Negative window bits give raw deflate data, without the zlib header and checksum that
  // DeflateRepeated writes once around all segments.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, in.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FULL_FLUSH);  // the room is enough for all of it
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

// The checksum of the whole is put together from those of its parts, so the long run of equal
// bytes is never held in memory. With a size of 2.5 MiB the loop appends the segment twice, and
// the remaining 524288 bytes are compressed on their own.
std::string DeflateRepeated(uint64_t size, char c, const std::string& head) {
  const std::string megabyte(1 << 20, c);
  const std::string segment = RawSegment(megabyte);
  const uLong megabyteAdler = adler32(1, reinterpret_cast<const Bytef*>(megabyte.data()),
                                      static_cast<uInt>(megabyte.size()));
  std::string out = "\x78\xDA" + RawSegment(head);
  uLong adler = adler32(1, reinterpret_cast<const Bytef*>(head.data()),
                        static_cast<uInt>(head.size()));
  for (; size >= megabyte.size(); size -= megabyte.size()) {
    out += segment;
    adler = adler32_combine(adler, megabyteAdler, static_cast<z_off_t>(megabyte.size()));
  }
  out += RawSegment(megabyte.substr(0, static_cast<size_t>(size)));
  adler = adler32(adler, reinterpret_cast<const Bytef*>(megabyte.data()),
                  static_cast<uInt>(size));
  out += std::string("\x03\x00", 2);  // the last block: empty, fixed codes
  // A zlib stream ends with its checksum's highest byte first, unlike the little-endian lengths
  // that Le64 writes.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(adler >> shift & 0xFF);
  return out;
}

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
    // Unsigned arithmetic wraps at 32 bits, so a seed gives the same bytes everywhere. The letter
    // is taken from the upper half because the low bits of such a generator repeat in short
    // cycles; the remainder keeps it within a to w.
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
  // Empty data would divide by zero. The rate is negative where the block outgrows the data: 9
  // bytes stored for 1 give "-800.00 %".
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

std::string ArchiveBuilder::Build() const { return Build(std::string()); }

std::string ArchiveBuilder::Build(const std::string& extensionBlock) const {
  std::string index = IndexBlock();
  // The trailer holds the length of the compressed index, not of its text. The extension block
  // goes behind the body, so the offsets in the lines stay right.
  return body_ + extensionBlock + index + Trailer(index.size());
}

std::string ExtensionBlockOf(const kbp::ExtensionWriter& writer) {
  kbp::ByteBuffer block;
  if (writer.AppendBlock(&block) != kbp::Error::None) return std::string();
  return std::string(reinterpret_cast<const char*>(block.data()), block.size());
}

}  // namespace kbptest
