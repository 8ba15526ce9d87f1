// A copy of many bytes in pieces of a megabyte, with a look at the stop flag before every
// piece: copies made while a row is committed (a spill into the archive, the stub into a
// self-extractor) stop at the next piece when the run is cancelled, as the deflaters do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/Files.h"

namespace engine {

struct CopyResult {
  enum Outcome { Done, Stopped, ReadFailed, WriteFailed, NoMemory } outcome = Done;
  SystemCode code = 0;  // the failing call's code (ReadFailed, WriteFailed)
  bool ok() const { return outcome == Done; }
};

using ReadPiece = std::function<SystemCode(void* dst, size_t n)>;    // exactly n bytes
using WritePiece = std::function<SystemCode(const void* data, size_t n)>;
using StopFlag = std::function<bool()>;

constexpr size_t kCopyPieceSize = size_t(1) << 20;

// Copies `count` bytes; `stop` (may be empty) is asked before every piece.
CopyResult CopyInPieces(int64_t count, const ReadPiece& read, const WritePiece& write,
                        const StopFlag& stop);

}  // namespace engine
