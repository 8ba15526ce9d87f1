// The engine's files through win32/: the archive being written, the files to compress (read by
// position, from several workers at once) and the scratch files of rows ahead ("a.kbp.17.spill"
// beside the archive, removed by the system when closed). Each call reads the system's error
// code right after the call that failed. The seams let the tests make a read or a write fail
// (Wine does not stop reads of a range locked with LockFile).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Files.h"
#include "win32/File.h"

namespace archiver {

// Called before a read or a write with its position and size; a non-zero system error code
// makes that call fail with it. Tests only.
using IoCheck = std::function<DWORD(int64_t position, size_t size)>;

class ArchiveHandle : public engine::ArchiveFile {
 public:
  ArchiveHandle(win::File& file, IoCheck writeCheck)
      : file_(file), writeCheck_(std::move(writeCheck)) {}
  engine::SystemCode Append(const void* data, size_t n) override;
  engine::SystemCode CutTo(int64_t size) override;

 private:
  win::File& file_;
  IoCheck writeCheck_;
  int64_t end_ = 0;
};

class SourceHandle : public engine::SourceFile {
 public:
  SourceHandle(win::File file, IoCheck readCheck)
      : file_(std::move(file)), readCheck_(std::move(readCheck)) {}
  engine::SystemCode ReadAt(int64_t pos, void* dst, size_t n) override;
  engine::SystemCode LengthChangedFrom(int64_t size, bool* changed) override;

 private:
  win::File file_;
  IoCheck readCheck_;
};

class ScratchHandle : public engine::ScratchFile {
 public:
  // A new scratch file named after `stem` (a full path); null with *error set when none can be
  // made.
  static std::unique_ptr<engine::ScratchFile> Make(const std::wstring& stem,
                                                   engine::SystemCode* error);
  engine::SystemCode Write(const void* data, size_t n) override;
  engine::SystemCode Rewind() override;
  engine::SystemCode Read(void* dst, size_t n) override;

 private:
  explicit ScratchHandle(win::File file) : file_(std::move(file)) {}
  win::File file_;
};

}  // namespace archiver
