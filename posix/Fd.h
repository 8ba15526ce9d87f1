// A file descriptor that closes itself: the one owner of every descriptor the tool opens.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace posix {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives up ownership without closing.
  int Release() { return std::exchange(fd_, -1); }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Writes all n bytes, going on after short writes and interruptions; false with errno set.
bool WriteAll(int fd, const void* data, size_t n);
// Reads up to n bytes, going on after short reads and interruptions until n or the end of the
// file; the count read, or -1 with errno set.
ssize_t ReadFull(int fd, void* data, size_t n);
// Reads exactly n bytes at pos; false at the end of the file or on an error.
bool ReadAllAt(int fd, int64_t pos, void* data, size_t n);

}  // namespace posix
