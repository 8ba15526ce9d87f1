#include "uDecompressThread.h"


#include "ErrorText.h"

namespace archiver {

TDecompressThread::TDecompressThread(std::unique_ptr<kbp::ByteBuffer> source,
                                     kbp::ByteBuffer* target, const std::string& name,
                                     int64_t sizeHint, HWND window, WorkerRunner& runner,
                                     DecompressReports& reports)
    : WorkerThread(window, runner, std::move(source)), FTarget(target), name_(name),
      sizeHint_(sizeHint), reports_(reports) {
  Start();
}

void TDecompressThread::Execute() {
  FTotalSize = static_cast<int64_t>(FSource->size());
  kbp::Error error =
      Coders().inflater.Inflate(FSource->data(), FSource->size(), sizeHint_, FTarget, this);
  // A block that ends before its stream does is damaged too: its entry is not written.
  if (error != kbp::Error::None && error != kbp::Error::Cancelled)
    FError = CoreErrorText(error, name_);
}

void TDecompressThread::Report() {
  if (!FError.empty()) {
    Synchronize([this] { reports_.DecompressFailed(); });
  } else if (Terminated()) {
    Synchronize([this] { reports_.DecompressCancelled(); });
  } else {
    Synchronize([this] { reports_.DecompressItemDone(); });
  }
}

void TDecompressThread::DecompressProgress(int64_t consumed) {
  // Block bytes read against the block's size.
  PostPercent(consumed, FTotalSize);
}

}  // namespace archiver
