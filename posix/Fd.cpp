/*
 * Repeats read and write calls until the whole count is done, since the system may move fewer
 * bytes than asked, and starts again when a signal interrupts one.
 */
#include "Fd.h"

#include <cerrno>
#include <cstdint>

namespace posix {

bool WriteAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// A count below n means the end of the input; an error gives -1 even when some bytes were already
// read.
ssize_t ReadFull(int fd, void* data, size_t n) {
  char* p = static_cast<char*>(data);
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

bool ReadAllAt(int fd, int64_t pos, void* data, size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    ssize_t r = ::pread(fd, p, n, static_cast<off_t>(pos));
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) {
      // Sets errno to 0 so that the caller can tell an early end of file from a failed read.
      errno = 0;
      return false;
    }
    p += r;
    pos += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

}  // namespace posix
