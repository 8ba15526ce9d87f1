// DecompressString, the decoding half of the index codec; the stub links only this half.
#include "IndexCodec.h"
#include "EntryCodec.h"
#include "Format.h"

namespace kbp {

namespace {

// Takes the inflated index content: the first four bytes are the length N, the N bytes after
// them are the text, and what follows is dropped. N is checked against the bound and the text's
// memory taken once, as soon as N is known.
class IndexTextSink : public ByteSink {
 public:
  IndexTextSink(int64_t bound, ByteBuffer* text) : bound_(bound), text_(text) {}

  bool Write(const void* data, size_t n) override {
    auto* p = static_cast<const uint8_t*>(data);
    while (n > 0 && lengthBytes_ < 4) {
      length_[lengthBytes_++] = *p++;
      --n;
      if (lengthBytes_ == 4 && !TakeLength()) return false;
    }
    size_t room = textLength_ - text_->size();
    size_t take = n < room ? n : room;
    if (take > 0) text_->Append(p, take);  // within the memory taken for it
    return true;
  }

  bool HasLength() const { return lengthBytes_ == 4; }
  size_t TextLength() const { return textLength_; }
  Error error() const { return error_; }

 private:
  bool TakeLength() {
    int64_t n = static_cast<int32_t>(GetLE32(length_));
    if (n < 0 || n > bound_) {
      error_ = Error::OutOfRange;
      return false;
    }
    if (!text_->Reserve(static_cast<size_t>(n))) {
      error_ = Error::NoMemory;
      return false;
    }
    textLength_ = static_cast<size_t>(n);
    return true;
  }

  int64_t bound_;
  ByteBuffer* text_;
  uint8_t length_[4] = {};
  size_t lengthBytes_ = 0;
  size_t textLength_ = 0;
  Error error_ = Error::None;
};

}  // namespace

Error DecompressIndex(ByteSource& src, int64_t pos, int64_t length, int64_t bound,
                      ByteBuffer* text) {
  text->Release();
  IndexTextSink sink(bound, text);
  EntryInflater inflater;
  int64_t produced = 0;
  Error e = inflater.InflateAtMost(src, pos, length, 4 + bound, sink, nullptr, &produced);
  if (sink.error() != Error::None) e = sink.error();
  // The stream must reach its end (its Adler-32 checked), and hold the whole text.
  if (e == Error::None && (!sink.HasLength() || text->size() < sink.TextLength()))
    e = Error::Truncated;
  if (e != Error::None) text->Release();
  return e;
}

Error DecompressString(ByteBuffer block, ByteBuffer* text) {
  MemorySource src(block.data(), block.size());
  Error e = DecompressIndex(src, 0, static_cast<int64_t>(block.size()), kMaxIndexTextLength, text);
  block.Release();
  return e;
}

}  // namespace kbp
