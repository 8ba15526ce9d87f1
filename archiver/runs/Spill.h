// The output of a row that is not yet at the head of the archive's order: kept in memory up to
// a megabyte (or less, see CompressRun), then in a scratch file beside the archive, named after
// it and the row ("a.kbp.17.spill", removed by the system when closed), so that a worker ahead
// of the order holds little memory whatever the size of its file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "archive/ByteBuffer.h"
#include "archive/ByteSink.h"
#include "win32/File.h"

namespace archiver {

class Spill : public kbp::ByteSink {
 public:
  static constexpr size_t kMemoryBytes = 1 << 20;

  // The scratch file is named after `stem` (a full path); at most `memoryBytes` are kept in
  // memory.
  Spill(std::wstring stem, size_t memoryBytes)
      : stem_(std::move(stem)), memoryBytes_(memoryBytes) {}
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

  std::wstring stem_;
  size_t memoryBytes_;
  kbp::ByteBuffer memory_;
  win::File file_;          // what does not fit in memory
  int64_t fileBytes_ = 0;  // written to file_
  int64_t size_ = 0;
  DWORD error_ = 0;
};

}  // namespace archiver
