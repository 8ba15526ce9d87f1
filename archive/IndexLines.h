// The index read as a stream: the index block inflated piece by piece and its text cut into
// lines as they come (CR LF, a lone CR or a lone LF, as LineReader cuts them), so that a reader
// holds one piece and one line whatever the number of lines. The same checks as ReadIndexText:
// the length N within MaxIndexTextLength of the archive body, the text whole, the stream
// reaching its end within the block with its Adler-32 checked. Only the last of these can be
// known at the end: a reader that must not act on a damaged index reads it through once first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteBuffer.h"
#include "ByteSource.h"
#include "Error.h"
#include "IndexReader.h"
#include "PullInflater.h"
#include "Span.h"

namespace kbp {

class IndexLineStream {
 public:
  // Starts on the index at `where`: reads N and checks it against the bound (OutOfRange).
  Error Open(ByteSource& src, const IndexLocation& where);
  // The next line, valid until the next call; false after the last line, or on an error.
  bool Next(Span* line);
  // After Next gave false: None when the text and its stream were whole and sound. A line longer
  // than kMaxIndexLineLength without its break (no archive holds one) is LineTooLong.
  Error error() const { return error_; }
  // The lines given so far (the number of the last one, counted from 1).
  size_t Lines() const { return lines_; }
  int64_t TextLength() const { return textLength_; }

 private:
  bool Fail(Error e);
  // The next piece of the text into piece_/left_; false at the end of the text or on an error.
  bool Fill();
  // Reads the stream after the text to its end.
  bool Drain();

  PullInflater inflater_;
  const uint8_t* piece_ = nullptr;
  size_t left_ = 0;        // bytes of piece_ that belong to the text and are not cut yet
  int64_t textLength_ = 0;
  int64_t textLeft_ = 0;   // text bytes not yet taken from the inflater
  ByteBuffer carry_;       // a line that runs across pieces
  bool afterCr_ = false;   // the last break was a CR: an LF right after it belongs to it
  bool done_ = false;
  size_t lines_ = 0;
  Error error_ = Error::None;
};

}  // namespace kbp
