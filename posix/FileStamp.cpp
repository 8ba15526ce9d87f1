/*
 * Converts between the system's timespec and the 100-ns count of a Stamp, and reads or sets a
 * file's time, mode and link target. Reading goes by path; setting goes by an open descriptor or
 * by a name within an open folder. The readers return a bool and leave the cause in errno, while
 * the setters return the errno value itself.
 */
#include "FileStamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "archive/ExtensionBlock.h"

namespace posix {

namespace {

void ToTimespec(uint64_t time, struct timespec* t) {
  int64_t seconds = 0;
  uint32_t nanoseconds = 0;
  kbp::TimeToUnix(time, &seconds, &nanoseconds);
  t->tv_sec = static_cast<time_t>(seconds);
  t->tv_nsec = static_cast<long>(nanoseconds);
}

}  // namespace

bool ReadStamp(const std::string& path, Stamp* out, bool followLink) {
  struct stat st;
  if ((followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return false;
  out->time = kbp::TimeFromUnix(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
  out->mode = st.st_mode & kbp::kKeptModeBits;
  out->link = S_ISLNK(st.st_mode);
  return true;
}

bool ReadLinkTarget(const std::string& path, std::string* target) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    // readlink neither terminates the text nor reports a cut, so a count equal to the buffer's
    // size is ambiguous: 255 bytes are accepted from the first buffer of 256, but 256 bytes lead
    // to another read with 512.
    if (static_cast<size_t>(n) < buffer.size()) {
      target->assign(buffer.data(), static_cast<size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);  // perhaps cut: read again with more room
  }
}

int SetTime(int fd, uint64_t time) {
  struct timespec times[2];
  ToTimespec(time, &times[0]);
  times[1] = times[0];
  return ::futimens(fd, times) == 0 ? 0 : errno;
}

int SetTimeAt(int folderFd, const std::string& name, uint64_t time) {
  struct timespec times[2];
  ToTimespec(time, &times[0]);
  times[1] = times[0];
  return ::utimensat(folderFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int SetMode(int fd, uint32_t mode) {
  return ::fchmod(fd, static_cast<mode_t>(mode & kbp::kKeptModeBits)) == 0 ? 0 : errno;
}

int MakeLinkAt(int folderFd, const std::string& name, const std::string& target) {
  return ::symlinkat(target.c_str(), folderFd, name.c_str()) == 0 ? 0 : errno;
}

}  // namespace posix
