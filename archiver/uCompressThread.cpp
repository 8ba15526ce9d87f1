#include "uCompressThread.h"

#include <cstdint>

#include "ErrorText.h"
#include "archive/Format.h"
#include "win32/File.h"

namespace archiver {

uint64_t EntryBlockBound(uint64_t n) {
  // zlib's deflateBound for the default window and memory settings, with the zlib wrapper.
  return n + (n >> 12) + (n >> 14) + (n >> 25) + 13 + 6;
}

std::unique_ptr<kbp::ByteBuffer> LoadWholeFile(const std::wstring& path, BufferPool& pool,
                                               uint64_t maxBytes) {
  // Others may read the file meanwhile, but not write it.
  win::File file = win::File::OpenRead(path.c_str(), win::File::Share::ReadOnly);
  if (!file.valid()) throw LoadError(CannotOpenText(path, ::GetLastError()));
  int64_t size = file.Size();
  if (size < 0) throw LoadError(CannotReadText(path, ::GetLastError()));
  if (static_cast<uint64_t>(size) > maxBytes) return nullptr;
  if (static_cast<uint64_t>(size) > SIZE_MAX)
    throw LoadError(std::string(kOutOfMemoryText) + ": \"" + ShownPath(path) + "\"");
  auto data = pool.Take(static_cast<size_t>(size));
  if (!data->Resize(static_cast<size_t>(size)))
    throw LoadError(std::string(kOutOfMemoryText) + ": \"" + ShownPath(path) + "\"");
  if (!file.Read(data->data(), data->size()))
    throw LoadError(CannotReadText(path, ::GetLastError()));
  return data;
}

TCompressThread::TCompressThread(const std::string& path, std::unique_ptr<kbp::ByteBuffer> source,
                                 kbp::ByteBuffer* target, HWND window, WorkerRunner& runner,
                                 CompressReports& reports)
    : WorkerThread(window, runner, std::move(source)), FTarget(target), path_(path),
      reports_(reports) {
  Start();
}

void TCompressThread::Execute() {
  kbp::Error error = kbp::Error::None;
  {
    kbp::EntryDeflater& compressor = Coders().deflater;
    error = compressor.Start(FTarget, this);
    FTotalSize = static_cast<int64_t>(FSource->size());
    if (error == kbp::Error::None) {
      // The chunk loop: a look at the terminate flag before every chunk, the last one and the
      // single empty chunk of an empty file included.
      const uint8_t* p = FSource->data();
      for (int64_t i = 1; !Terminated(); ++i) {
        int64_t done = static_cast<int64_t>(kbp::kChunkSize) * (i - 1);
        bool last = static_cast<int64_t>(kbp::kChunkSize) * i >= FTotalSize;
        size_t n = last ? static_cast<size_t>(FTotalSize - done) : kbp::kChunkSize;
        error = compressor.Feed(p + done, n);
        if (error != kbp::Error::None || last) break;
      }
      FRatio = compressor.Rate();
    }
    // FSource stays with the worker until the window takes it back in the report.
    if (error == kbp::Error::None) error = compressor.Finish();
  }
  if (error != kbp::Error::None) FError = CoreErrorText(error, path_);
}

void TCompressThread::Report() {
  if (!FError.empty()) {
    Synchronize([this] { reports_.CompressFailed(); });
  } else if (Terminated()) {
    Synchronize([this] { reports_.CompressCancelled(); });
  } else {
    Synchronize([this] { reports_.CompressItemDone(); });
  }
}

void TCompressThread::CompressProgress(int64_t consumed) {
  // Bytes consumed against the file size.
  PostPercent(consumed, FTotalSize);
}

}  // namespace archiver
