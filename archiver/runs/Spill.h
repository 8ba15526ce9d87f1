// The output of a row that is not yet at the head of the archive's order: kept in memory up to
// a megabyte (or less, see CompressRun), then in a temporary file in the archive's folder
// (removed when closed), so that a worker ahead of the order holds little memory whatever the
// size of its file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "archive/ByteBuffer.h"
#include "archive/ByteSink.h"
#include "win32/Handle.h"

namespace archiver {

class Spill : public kbp::ByteSink {
 public:
  static constexpr size_t kMemoryBytes = 1 << 20;

  // `folder` ends with a backslash; at most `memoryBytes` are kept in memory.
  Spill(std::wstring folder, size_t memoryBytes)
      : folder_(std::move(folder)), memoryBytes_(memoryBytes) {}
  Spill(const Spill&) = delete;
  Spill& operator=(const Spill&) = delete;

  bool Write(const void* data, size_t n) override;
  // Hands everything written so far to `to`, in order; false when a read or `to` fails
  // (error() tells which system error, 0 when `to` failed).
  bool CopyTo(kbp::ByteSink& to);
  int64_t Size() const { return size_; }
  // Bytes held in memory.
  size_t MemoryBytes() const { return memory_.size(); }
  DWORD error() const { return error_; }

 private:
  bool OpenFile();

  std::wstring folder_;
  size_t memoryBytes_;
  kbp::ByteBuffer memory_;
  win::FileHandle file_;  // after the first megabyte
  int64_t size_ = 0;
  DWORD error_ = 0;
};

}  // namespace archiver
