/*
 * Write fills memory until a write would pass the limit, then turns to a scratch file for good;
 * CopyTo replays memory first and the file after it, which is the order of writing.
 */
#include "engine/Spill.h"

namespace engine {

bool Spill::Write(const void* data, size_t n) {
  // Writes are not split: with a limit of 100 and 80 held, 30 more go whole to the file, and so
  // does a later write of 5, which keeps the order.
  if (!file_ && memory_.size() + n <= memoryBytes_) {
    if (!memory_.Append(data, n)) {
      outOfMemory_ = true;
      return false;
    }
  } else {
    if (!file_) {
      SystemCode e = 0;
      file_ = makeScratch_(&e);
      if (!file_) {
        error_ = e;
        return false;
      }
    }
    if ((error_ = file_->Write(data, n)) != 0) return false;
    fileBytes_ += static_cast<int64_t>(n);
  }
  size_ += static_cast<int64_t>(n);
  return true;
}

CopyResult Spill::CopyTo(const WritePiece& to, const StopFlag& stop) {
  CopyResult result;
  if (!memory_.empty()) {
    if (stop && stop()) {
      result.outcome = CopyResult::Stopped;
      return result;
    }
    if ((result.code = to(memory_.data(), memory_.size())) != 0) {
      result.outcome = CopyResult::WriteFailed;
      return result;
    }
  }
  memory_.Release();
  if (!file_) return result;
  if ((result.code = file_->Rewind()) != 0) {
    result.outcome = CopyResult::ReadFailed;
    return result;
  }
  ScratchFile& file = *file_;
  result = CopyInPieces(
      fileBytes_, [&](void* dst, size_t n) { return file.Read(dst, n); }, to, stop);
  if (result.ok()) file_.reset();
  return result;
}

}  // namespace engine
