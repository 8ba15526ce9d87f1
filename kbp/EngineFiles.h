// The engine's files over descriptors: the archive being written, the files to compress (read
// by position, from several workers at once) and the unnamed scratch files of rows ahead.
// Each call reads errno right after the call that failed.
#pragma once

#include <memory>
#include <string>

#include "engine/Files.h"
#include "posix/Fd.h"

namespace kbptool {

// The code of a file that ended before the size it had when it was opened: no errno says so.
constexpr engine::SystemCode kBecameShorter = 0xFFFFFFFFu;
// The text of a code from these files.
std::string SystemText(engine::SystemCode code);

class ArchiveDescriptor : public engine::ArchiveFile {
 public:
  explicit ArchiveDescriptor(int fd) : fd_(fd) {}
  engine::SystemCode Append(const void* data, size_t n) override;
  engine::SystemCode CutTo(int64_t size) override;

 private:
  int fd_;
};

class SourceDescriptor : public engine::SourceFile {
 public:
  explicit SourceDescriptor(posix::Fd fd) : fd_(std::move(fd)) {}
  engine::SystemCode ReadAt(int64_t pos, void* dst, size_t n) override;
  engine::SystemCode LengthChangedFrom(int64_t size, bool* changed) override;

 private:
  posix::Fd fd_;
};

class ScratchDescriptor : public engine::ScratchFile {
 public:
  // An unnamed file in `folder`; null with *error set when none can be made.
  static std::unique_ptr<engine::ScratchFile> Make(const std::string& folder,
                                                   engine::SystemCode* error);
  engine::SystemCode Write(const void* data, size_t n) override;
  engine::SystemCode Rewind() override;
  engine::SystemCode Read(void* dst, size_t n) override;

 private:
  explicit ScratchDescriptor(posix::Fd fd) : fd_(std::move(fd)) {}
  posix::Fd fd_;
};

}  // namespace kbptool
