// The extension block read as a stream, in step with the index lines: its content is inflated
// piece by piece and each line's records are read when that line is asked for, so a reader holds
// one line's records whatever the size of the block. The writer writes the records in line
// order; a block whose records go back to an earlier line cannot be read in step and counts as
// damaged (dropped whole, as ExtensionTable drops a damaged block). Each record is judged as
// ExtensionTable judges it (ReadRecord).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteBuffer.h"
#include "ByteSource.h"
#include "ExtensionBlock.h"
#include "PullInflater.h"

namespace kbp {

class ExtensionStream {
 public:
  // Reads the block of the archive at `where` through once and checks all of it: its place,
  // the stream to its end, the count and the records exactly, every record's kind and length,
  // and the records in line order. Keeps nothing.
  ExtensionState Check(ByteSource& src, const IndexLocation& where);
  // Starts a pass over a block Check found Present; false when it is not.
  bool Begin(ByteSource& src, const IndexLocation& where);
  // The records of line `line` (counted from 0), lines asked for in increasing order; nullptr
  // when it has none, or when the block could not be read again (nothing is given after that).
  const EntryExtras* For(size_t line);
  // Why the block could not be read again during the pass (Error::None while it could).
  Error error() const { return error_; }

 private:
  struct Header {
    uint32_t line = 0;
    uint8_t kind = 0;
    uint32_t length = 0;
  };
  Error Open(ByteSource& src, const IndexLocation& where);
  // The next record's header; false when none is left (or on an error: error_).
  bool NextHeader(Header* h);
  // Reads the payload of `h` into `extras` (kept in this stream's buffers when `keep`).
  bool Apply(const Header& h, EntryExtras* extras, bool keep);
  bool Fail(Error e);

  PullInflater inflater_;
  PullReader reader_{inflater_};
  uint32_t recordsLeft_ = 0;
  bool failed_ = true;
  Error error_ = Error::None;
  bool pending_ = false;  // `next_` was read and belongs to a later line
  Header next_;
  EntryExtras extras_;
  ByteBuffer realName_, linkTarget_, pieces_, scratch_;
};

}  // namespace kbp
