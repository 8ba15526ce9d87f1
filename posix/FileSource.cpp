#include "FileSource.h"

#include <sys/stat.h>

namespace posix {

int64_t FileSource::Size() {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return -1;
  if (S_ISREG(st.st_mode)) return static_cast<int64_t>(st.st_size);
  // A block device has no size in its status; its end is where a seek to the end lands.
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  return end < 0 ? -1 : static_cast<int64_t>(end);
}

bool FileSource::ReadAt(int64_t pos, void* dst, size_t n) {
  if (pos < 0) return false;
  return ReadAllAt(fd_, pos, dst, n);
}

}  // namespace posix
