/*
 * Implements the engine's archive, source and scratch files on POSIX descriptors. Operations
 * return 0 or a code: an errno value, or kBecameShorter for a source that ended early. Archive and
 * scratch files work at the descriptor's own offset, so the order of calls matters there; sources
 * are read by position.
 */
#include "EngineFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace kbptool {

namespace {

// errno of the call that just failed; a failure without one is an I/O error.
engine::SystemCode Errno() { return errno != 0 ? static_cast<engine::SystemCode>(errno) : EIO; }

}  // namespace

std::string SystemText(engine::SystemCode code) {
  if (code == kBecameShorter) return "it became shorter while read";
  return std::strerror(static_cast<int>(code));
}

engine::SystemCode ArchiveDescriptor::Append(const void* data, size_t n) {
  // Cleared first, so that a failure that sets no errno is reported as EIO and not as a leftover
  // value.
  errno = 0;
  return posix::WriteAll(fd_, data, n) ? 0 : Errno();
}

engine::SystemCode ArchiveDescriptor::CutTo(int64_t size) {
  errno = 0;
  // ftruncate leaves the offset where it was; without the seek the next Append would leave a gap
  // of zeros after the cut.
  if (::ftruncate(fd_, size) != 0 || ::lseek(fd_, size, SEEK_SET) < 0) return Errno();
  return 0;
}

engine::SystemCode SourceDescriptor::ReadAt(int64_t pos, void* dst, size_t n) {
  errno = 0;
  if (posix::ReadAllAt(fd_.get(), pos, dst, n)) return 0;
  // ReadAllAt leaves errno at 0 when the file ended first.
  return errno != 0 ? static_cast<engine::SystemCode>(errno) : kBecameShorter;
}

engine::SystemCode SourceDescriptor::LengthChangedFrom(int64_t size, bool* changed) {
  errno = 0;
  struct stat st;
  if (::fstat(fd_.get(), &st) != 0) return Errno();
  if (st.st_size != size) {
    *changed = true;
    return 0;
  }
  // A file of the kernel's says 0 and has text all the same: a byte past `size` is a change.
  char more;
  const ssize_t got = ::pread(fd_.get(), &more, 1, size);
  if (got < 0) return Errno();
  *changed = got == 1;
  return 0;
}

std::unique_ptr<engine::ScratchFile> ScratchDescriptor::Make(const std::string& folder,
                                                            engine::SystemCode* error) {
  posix::Fd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!fd.valid()) {
    // mkstemp writes the final name into this buffer, and unlink needs it; the unlinked file lives
    // until its descriptor closes.
    std::string name = folder + "/.kbp-spill-XXXXXX";
    fd = posix::Fd(::mkstemp(name.data()));
    if (fd.valid()) ::unlink(name.c_str());
  }
  if (!fd.valid()) {
    *error = Errno();
    return nullptr;
  }
  return std::unique_ptr<engine::ScratchFile>(new ScratchDescriptor(std::move(fd)));
}

engine::SystemCode ScratchDescriptor::Write(const void* data, size_t n) {
  errno = 0;
  return posix::WriteAll(fd_.get(), data, n) ? 0 : Errno();
}

// Write and Read share one offset, so written data can be read back only after this.
engine::SystemCode ScratchDescriptor::Rewind() {
  errno = 0;
  return ::lseek(fd_.get(), 0, SEEK_SET) == 0 ? 0 : Errno();
}

engine::SystemCode ScratchDescriptor::Read(void* dst, size_t n) {
  errno = 0;
  ssize_t got = posix::ReadFull(fd_.get(), dst, n);
  // Reaching the end before n bytes is a failure too, reported as EIO.
  if (got == static_cast<ssize_t>(n)) return 0;
  return got < 0 ? Errno() : EIO;
}

}  // namespace kbptool
