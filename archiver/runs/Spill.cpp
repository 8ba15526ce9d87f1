/*
 * Keeps a byte stream in memory up to a limit and the rest in a temporary file, and plays both
 * back in order. Once a write does not fit, it and later ones go to the file, so memory holds the
 * head and the file the tail.
 */
#include "archiver/runs/Spill.h"

#include <memory>
#include <new>

#include "win32/TemporaryFile.h"

namespace archiver {

namespace {

constexpr wchar_t kSpillSuffix[] = L".spill";

DWORD LastErrorOr(DWORD fallback) {
  DWORD e = ::GetLastError();
  return e ? e : fallback;
}

}  // namespace

bool Spill::OpenFile() {
  wchar_t path[win::kMaxPathLength + 1];
  file_ = win::CreateFileBeside(stem_.c_str(), kSpillSuffix, path,
                                win::File::Lifetime::RemovedOnClose);
  if (file_.valid()) return true;
  error_ = LastErrorOr(ERROR_WRITE_FAULT);
  return false;
}

bool Spill::Write(const void* data, size_t n) {
  // With a limit of 100 and 90 held, a write of 20 goes whole to the file; a later 5 follows it,
  // though it would fit.
  if (!file_.valid() && memory_.size() + n <= memoryBytes_) {
    if (!memory_.Append(data, n)) {
      error_ = ERROR_NOT_ENOUGH_MEMORY;
      return false;
    }
  } else {
    if (!file_.valid() && !OpenFile()) return false;
    if (!file_.Write(data, n)) {
      error_ = LastErrorOr(ERROR_WRITE_FAULT);
      return false;
    }
    fileBytes_ += static_cast<int64_t>(n);
  }
  size_ += static_cast<int64_t>(n);
  return true;
}

bool Spill::CopyTo(kbp::ByteSink& to) {
  if (!memory_.empty() && !to.Write(memory_.data(), memory_.size())) {
    // 0 means the sink refused; the spill's own failures leave a nonzero code.
    error_ = 0;
    return false;
  }
  // Freed before the copy buffer is allocated.
  memory_.Release();
  if (!file_.valid()) return true;
  if (!file_.Seek(0)) {
    error_ = LastErrorOr(ERROR_READ_FAULT);
    return false;
  }
  constexpr size_t kPiece = 1 << 20;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPiece]);
  if (!buffer) {
    error_ = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  for (int64_t left = fileBytes_; left > 0;) {
    size_t n = left < static_cast<int64_t>(kPiece) ? static_cast<size_t>(left) : kPiece;
    if (!file_.Read(buffer.get(), n)) {
      error_ = LastErrorOr(ERROR_READ_FAULT);
      return false;
    }
    if (!to.Write(buffer.get(), n)) {
      error_ = 0;
      return false;
    }
    left -= static_cast<int64_t>(n);
  }
  file_.Close();
  return true;
}

}  // namespace archiver
