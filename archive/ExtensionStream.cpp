/*
 * Pulls extension records out of the inflating block in step with the index lines, holding at most
 * one header read ahead. Check and Begin both go through Open, which finds the block, starts the
 * inflater and reads the record count; after that NextHeader and Apply must alternate, since each
 * payload lies between two headers. Check walks all records and leaves the stream closed, so Begin
 * has to come before the first For. A failure sets failed_, which stops further reading until the
 * next successful Open.
 */
#include "ExtensionStream.h"

#include <cstring>

#include "Format.h"
#include "IndexReader.h"

namespace kbp {

// Error::None is turned into Damaged so that a failure always carries a reason, which For tests.
// Returning false lets callers fail and return in one statement.
bool ExtensionStream::Fail(Error e) {
  error_ = e == Error::None ? Error::Damaged : e;
  failed_ = true;
  pending_ = false;
  return false;
}

// failed_ stays true until the count has been read, so a pass that did not open yields no records.
// Cancelled stands here for an absent block, which Check maps back to Absent.
Error ExtensionStream::Open(ByteSource& src, const IndexLocation& where) {
  failed_ = true;
  pending_ = false;
  error_ = Error::None;
  ExtensionBlockPlace place;
  const ExtensionState state = LocateExtensionBlock(src, where, &place);
  if (state == ExtensionState::Absent) return Error::Cancelled;  // nothing to read
  if (state == ExtensionState::Damaged) return Error::Damaged;
  if (Error e = inflater_.Begin(src, place.pos, place.length, place.bound); e != Error::None)
    return e;
  reader_.Reset();
  uint8_t count[4];
  if (Error e = reader_.Read(count, sizeof count); e != Error::None) return e;
  recordsLeft_ = GetLE32(count);
  failed_ = false;
  return Error::None;
}

// False means either the end of the records or a failure; callers tell them apart by failed_.
bool ExtensionStream::NextHeader(Header* h) {
  if (failed_ || recordsLeft_ == 0) return false;
  uint8_t b[kExtensionRecordHeader];
  if (Error e = reader_.Read(b, sizeof b); e != Error::None) return Fail(e);
  --recordsLeft_;
  h->line = GetLE32(b);
  h->kind = b[4];
  h->length = GetLE32(b + 5);
  return true;
}

// The length is judged before a buffer is sized to it. With `keep`, texts and the piece map go to
// a buffer per kind, because the spans in `extras` point into it and one shared buffer would let a
// link target overwrite the real name.
bool ExtensionStream::Apply(const Header& h, EntryExtras* extras, bool keep) {
  const uint32_t n = h.length;
  if (!RecordLengthFits(h.kind, n)) return Fail(Error::Damaged);
  ByteBuffer* into = &scratch_;
  switch (h.kind) {
    case kExtensionTime:
    case kExtensionAttributes: break;
    case kExtensionRealName: into = keep ? &realName_ : &scratch_; break;
    case kExtensionLinkTarget: into = keep ? &linkTarget_ : &scratch_; break;
    case kExtensionPieces: into = keep ? &pieces_ : &scratch_; break;
    default:  // a kind of a later writer: skipped, in pieces
      // The payload must still be consumed, or the next header would be read from the middle of
      // it.
      if (Error e = reader_.Read(nullptr, n); e != Error::None) return Fail(e);
      return true;
  }
  if (!into->Resize(n)) return Fail(Error::NoMemory);
  if (Error e = reader_.Read(into->data(), n); e != Error::None) return Fail(e);
  ReadRecord(h.kind, into->data(), n, extras);
  return true;
}

ExtensionState ExtensionStream::Check(ByteSource& src, const IndexLocation& where) {
  const Error opened = Open(src, where);
  if (opened == Error::Cancelled) return ExtensionState::Absent;
  if (opened != Error::None) return ExtensionState::Damaged;
  Header h;
  bool first = true;
  uint32_t last = 0;
  EntryExtras scratch;
  while (NextHeader(&h)) {
    // Equal lines pass, since one line may have several records.
    if (!first && h.line < last) return ExtensionState::Damaged;  // out of line order
    first = false;
    last = h.line;
    if (!Apply(h, &scratch, false)) return ExtensionState::Damaged;
  }
  if (failed_) return ExtensionState::Damaged;
  // No byte more than the records announced, and the stream whole to its end.
  bool atEnd = false;
  if (reader_.AtEnd(&atEnd) != Error::None || !atEnd) return ExtensionState::Damaged;
  scratch_.Release();
  failed_ = true;  // a pass starts with Begin
  return ExtensionState::Present;
}

bool ExtensionStream::Begin(ByteSource& src, const IndexLocation& where) {
  return Open(src, where) == Error::None;
}

const EntryExtras* ExtensionStream::For(size_t line) {
  extras_ = EntryExtras();
  bool any = false;
  for (;;) {
    if (!pending_) {
      if (!NextHeader(&next_)) break;
      pending_ = true;
    }
    if (next_.line > line) break;
    pending_ = false;
    if (next_.line < line) {
      // A line nobody asked for: its records are read past.
      EntryExtras skipped;
      if (!Apply(next_, &skipped, false)) break;
      continue;
    }
    if (!Apply(next_, &extras_, true)) break;
    any = true;
  }
  // A failure midway through a line's records gives null rather than half of them.
  if (failed_ && error_ != Error::None) return nullptr;
  return any ? &extras_ : nullptr;
}

}  // namespace kbp
