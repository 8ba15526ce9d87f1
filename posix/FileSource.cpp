#include "FileSource.h"

#include <sys/stat.h>

namespace posix {

int64_t FileSource::Size() {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FileSource::ReadAt(int64_t pos, void* dst, size_t n) {
  if (pos < 0) return false;
  return ReadAllAt(fd_, pos, dst, n);
}

}  // namespace posix
