// The writing half of the extension block; the stub links only the reading half.
#include <zlib.h>

#include <cstring>

#include "EntryCodec.h"
#include "ExtensionBlock.h"
#include "Format.h"

namespace kbp {

// Four zero bytes hold the place of the count, so the first record starts at offset 4 and
// AppendBlock can write the number over them.
ExtensionWriter::ExtensionWriter() {
  const uint8_t noCount[4] = {};
  failed_ = !content_.Append(noCount, sizeof noCount);
}

// Appends header and payload; a time record takes 9 + 8 = 17 bytes. A failure is remembered,
// because a header without its payload would shift every record after it: later calls do nothing
// and AppendBlock returns NoMemory. The caller must add records in line order, which is not
// checked here but which ExtensionStream::Check demands.
void ExtensionWriter::AddRecord(uint32_t line, uint8_t kind, const void* payload, size_t size) {
  if (failed_) return;
  if (size > UINT32_MAX || count_ == UINT32_MAX) {
    failed_ = true;
    return;
  }
  uint8_t head[kExtensionRecordHeader];
  PutLE32(head, line);
  head[4] = kind;
  PutLE32(head + 5, static_cast<uint32_t>(size));
  if (!content_.Append(head, sizeof head) || !content_.Append(payload, size)) {
    failed_ = true;
    return;
  }
  ++count_;
}

void ExtensionWriter::AddTime(uint32_t line, uint64_t time) {
  uint8_t p[8];
  PutLE64(p, time);
  AddRecord(line, kExtensionTime, p, sizeof p);
}

// The four-byte form says that no POSIX mode is known, which differs from a mode of 0 in the
// eight-byte form.
void ExtensionWriter::AddAttributes(uint32_t line, uint32_t attributes) {
  uint8_t p[4];
  PutLE32(p, attributes & kKeptAttributes);
  AddRecord(line, kExtensionAttributes, p, sizeof p);
}

void ExtensionWriter::AddAttributes(uint32_t line, uint32_t attributes, uint32_t mode) {
  uint8_t p[8];
  PutLE32(p, attributes & kKeptAttributes);
  PutLE32(p + 4, mode & kKeptModeBits);
  AddRecord(line, kExtensionAttributes, p, sizeof p);
}

// A map that is too long is left out without marking the writer as failed, as the entry can be
// inflated without it. At 8 + 4n bytes, the limit of 262144 admits up to 65534 pieces.
void ExtensionWriter::AddPieces(uint32_t line, const uint8_t* payload, size_t size) {
  if (size <= kMaxExtensionPayload) AddRecord(line, kExtensionPieces, payload, size);
}

void ExtensionWriter::AddRealName(uint32_t line, const char* utf8, size_t size) {
  AddRecord(line, kExtensionRealName, utf8, size);
}

void ExtensionWriter::AddLinkTarget(uint32_t line, const char* bytes, size_t size) {
  AddRecord(line, kExtensionLinkTarget, bytes, size);
}

// The CRC covers the compressed stream, not the content, so a reader can check it before inflating
// anything. The footer goes last because readers look for it in the 20 bytes directly in front of
// the index block.
Error ExtensionWriter::AppendBlock(ByteBuffer* out) const {
  if (failed_) return Error::NoMemory;
  // The count goes in front of a copy: the writer may still add records afterwards.
  ByteBuffer content;
  if (!content.Append(content_.data(), content_.size())) return Error::NoMemory;
  PutLE32(content.data(), count_);
  ByteBuffer block;
  if (Error e = DeflateAll(content.data(), content.size(), &block); e != Error::None) return e;
  uint8_t footer[kExtensionFooterSize];
  std::memcpy(footer, kExtensionMagic, sizeof kExtensionMagic);
  PutLE64(footer + 8, block.size());
  uLong crc = crc32(0, nullptr, 0);
  // zlib counts in uInt: the block is taken in pieces that fit.
  for (size_t done = 0; done < block.size();) {
    // A block of 150000 bytes is taken as 65536, 65536 and 18928.
    size_t n = block.size() - done < kInputPieceSize ? block.size() - done : kInputPieceSize;
    crc = crc32(crc, block.data() + done, static_cast<uInt>(n));
    done += n;
  }
  PutLE32(footer + 16, static_cast<uint32_t>(crc));
  if (!out->Append(block.data(), block.size()) || !out->Append(footer, sizeof footer))
    return Error::NoMemory;
  return Error::None;
}

}  // namespace kbp
