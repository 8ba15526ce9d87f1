// The output of a row that is not yet at the head of the archive's order: kept in memory up to
// a limit (a megabyte, or nothing when the rows ahead already keep enough), then in a scratch
// file beside the archive, so that a worker ahead of the order holds little memory whatever the
// size of its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "archive/ByteBuffer.h"
#include "archive/ByteSink.h"
#include "engine/CopyInPieces.h"
#include "engine/Files.h"

namespace engine {

// Makes the scratch file of a row's spill; null with *error set when it cannot.
using ScratchMaker = std::function<std::unique_ptr<ScratchFile>(SystemCode* error)>;

class Spill : public kbp::ByteSink {
 public:
  static constexpr size_t kMemoryBytes = size_t(1) << 20;

  Spill(ScratchMaker makeScratch, size_t memoryBytes)
      : makeScratch_(std::move(makeScratch)), memoryBytes_(memoryBytes) {}
  Spill(const Spill&) = delete;
  Spill& operator=(const Spill&) = delete;

  // False when the bytes could not be kept: error() says why.
  bool Write(const void* data, size_t n) override;
  // Hands everything written so far to `to`, in order, looking at `stop` between pieces.
  CopyResult CopyTo(const WritePiece& to, const StopFlag& stop);
  int64_t Size() const { return size_; }
  // Bytes held in memory.
  size_t MemoryBytes() const { return memory_.size(); }
  SystemCode error() const { return error_; }
  // Whether error() is a lack of memory rather than a failure of the scratch file.
  bool OutOfMemory() const { return outOfMemory_; }

 private:
  ScratchMaker makeScratch_;
  size_t memoryBytes_;
  kbp::ByteBuffer memory_;
  std::unique_ptr<ScratchFile> file_;  // what does not fit in memory
  int64_t fileBytes_ = 0;              // written to file_
  int64_t size_ = 0;
  SystemCode error_ = 0;
  bool outOfMemory_ = false;
};

}  // namespace engine
