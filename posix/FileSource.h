// The core's byte source and sink over descriptors: positioned reads of an archive (safe from
// several threads at once) and plain writes to a file.
#pragma once

#include <cerrno>
#include <cstdint>

#include "Fd.h"
#include "archive/ByteSink.h"
#include "archive/ByteSource.h"

namespace posix {

class FileSource : public kbp::ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  int64_t Size() override;
  bool ReadAt(int64_t pos, void* dst, size_t n) override;

 private:
  int fd_;
};

// Appends to a descriptor; remembers the errno of the write that failed.
class FileSink : public kbp::ByteSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  bool Write(const void* data, size_t n) override {
    if (WriteAll(fd_, data, n)) return true;
    error_ = errno;
    return false;
  }
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

}  // namespace posix
