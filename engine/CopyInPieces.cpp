/*
 * Moves the bytes through one heap buffer, a read and then a write of the same piece, until the
 * count is used up; the first failure or stop ends the copy, and pieces already written stay
 * written.
 */
#include "engine/CopyInPieces.h"

#include <memory>
#include <new>

namespace engine {

CopyResult CopyInPieces(int64_t count, const ReadPiece& read, const WritePiece& write,
                        const StopFlag& stop) {
  CopyResult result;
  std::unique_ptr<char[]> buffer;
  if (count > 0) {
    buffer.reset(new (std::nothrow) char[kCopyPieceSize]);
    if (!buffer) {
      result.outcome = CopyResult::NoMemory;
      return result;
    }
  }
  for (int64_t left = count;;) {
    // Tested before the stop flag, so a stop that comes after the last piece still gives Done.
    if (left <= 0) return result;
    if (stop && stop()) {
      result.outcome = CopyResult::Stopped;
      return result;
    }
    // A count of 2.5 MiB goes as 1 MiB, 1 MiB and 512 KiB.
    size_t n = left < static_cast<int64_t>(kCopyPieceSize) ? static_cast<size_t>(left)
                                                           : kCopyPieceSize;
    if ((result.code = read(buffer.get(), n)) != 0) {
      result.outcome = CopyResult::ReadFailed;
      return result;
    }
    if ((result.code = write(buffer.get(), n)) != 0) {
      result.outcome = CopyResult::WriteFailed;
      return result;
    }
    left -= static_cast<int64_t>(n);
  }
}

}  // namespace engine
