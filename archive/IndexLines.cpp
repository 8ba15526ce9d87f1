/*
 * Cuts the index text into lines while it is being inflated. Open starts the inflater and takes
 * the four length bytes; Next then asks Fill for a piece whenever the current one is used up and
 * cuts one line from it. A line that runs across pieces is joined in carry_. After the text, Drain
 * reads the stream to its end, so an error there still shows in error().
 */
#include "IndexLines.h"

#include "Format.h"

namespace kbp {

bool IndexLineStream::Fail(Error e) {
  error_ = e;
  done_ = true;
  carry_.Release();
  return false;
}

Error IndexLineStream::Open(ByteSource& src, const IndexLocation& where) {
  const int64_t bound = MaxIndexTextLength(where.blockPos - where.base);
  if (Error e = inflater_.Begin(src, where.blockPos, where.blockLength, 4 + bound);
      e != Error::None)
    return Fail(e), e;
  uint8_t length[4];
  size_t got = 0;
  // The length bytes may arrive split over several pieces; what follows them in the last of these
  // is already text.
  while (got < 4) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (Error e = inflater_.Next(&data, &size); e != Error::None) return Fail(e), e;
    if (size == 0) return Fail(Error::Truncated), Error::Truncated;
    size_t take = size < 4 - got ? size : 4 - got;
    for (size_t i = 0; i < take; ++i) length[got++] = data[i];
    piece_ = data + take;
    left_ = size - take;
  }
  textLength_ = static_cast<int32_t>(GetLE32(length));
  if (textLength_ < 0 || textLength_ > bound) return Fail(Error::OutOfRange), Error::OutOfRange;
  textLeft_ = textLength_;
  // What came with the length counts against the text.
  const size_t inText = static_cast<int64_t>(left_) < textLeft_ ? left_ : static_cast<size_t>(textLeft_);
  // With N = 10 and 30 bytes behind the length, left_ becomes 10 and textLeft_ 0; the other 20 are
  // ignored.
  left_ = inText;
  textLeft_ -= static_cast<int64_t>(inText);
  return Error::None;
}

bool IndexLineStream::Fill() {
  while (left_ == 0) {
    if (textLeft_ == 0) return false;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (Error e = inflater_.Next(&data, &size); e != Error::None) return Fail(e);
    if (size == 0) return Fail(Error::Truncated);  // the stream ended inside the text
    piece_ = data;
    left_ = static_cast<int64_t>(size) < textLeft_ ? size : static_cast<size_t>(textLeft_);
    textLeft_ -= static_cast<int64_t>(left_);
  }
  return true;
}

bool IndexLineStream::Drain() {
  done_ = true;
  carry_.Release();
  for (;;) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (Error e = inflater_.Next(&data, &size); e != Error::None) return Fail(e);
    if (size == 0) return false;
  }
}

bool IndexLineStream::Next(Span* line) {
  if (done_) return false;
  carry_.Clear();
  for (;;) {
    if (!Fill()) {
      // Fill gives false both at the end of the text and on a failure; done_ tells them apart.
      if (done_) return false;  // failed
      // The end of the text: a last line without a break, if any.
      if (carry_.size() > 0) {
        *line = Span(reinterpret_cast<const char*>(carry_.data()), carry_.size());
        ++lines_;
        left_ = 0;
        textLeft_ = 0;
        // The stream is drained on the next call.
        return true;
      }
      return Drain();
    }
    if (afterCr_) {
      afterCr_ = false;
      // An LF that opens a new piece may belong to the CR that closed the last line; cut by
      // itself, it would give an extra empty line.
      if (*piece_ == '\n') {
        ++piece_;
        --left_;
        continue;
      }
    }
    const uint8_t* p = piece_;
    const uint8_t* end = piece_ + left_;
    while (p < end && *p != '\r' && *p != '\n') ++p;
    const size_t n = static_cast<size_t>(p - piece_);
    // Checked before the bytes are kept, so carry_ does not grow past the limit.
    if (static_cast<int64_t>(carry_.size() + n) > kMaxIndexLineLength)
      return Fail(Error::LineTooLong);
    if (p == end) {
      if (!carry_.Append(piece_, n)) return Fail(Error::NoMemory);
      left_ = 0;
      continue;
    }
    afterCr_ = *p == '\r';
    if (carry_.size() == 0) {
      *line = Span(reinterpret_cast<const char*>(piece_), n);
    } else {
      if (!carry_.Append(piece_, n)) return Fail(Error::NoMemory);
      *line = Span(reinterpret_cast<const char*>(carry_.data()), carry_.size());
    }
    left_ -= n + 1;
    piece_ = p + 1;
    ++lines_;
    return true;
  }
}

}  // namespace kbp
