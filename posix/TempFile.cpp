/*
 * Makes temporary files without a lasting name and copies standard input into one when it is
 * neither a regular file nor a block device. The copy goes in pieces of up to 1 MiB.
 */
#include "TempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "posix/Signals.h"

namespace posix {

std::string TempFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

Fd UnnamedTempFile(const std::string& folder) {
  Fd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.valid()) return fd;
  std::string name = folder + "/.kbp-temp-XXXXXX";
  // mkostemp replaces the X's in place, so `name` then holds the real name for unlink.
  fd = Fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.valid()) ::unlink(name.c_str());
  return fd;
}

Fd SeekableStandardInput() {
  struct stat st;
  if (::fstat(STDIN_FILENO, &st) != 0) return Fd();
  // The duplicate is numbered 3 or higher, clear of the standard streams, and shares its offset
  // with descriptor 0.
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))
    return Fd(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3));
  Fd spool = UnnamedTempFile(TempFolder());
  if (!spool.valid()) return spool;
  std::vector<char> buffer(size_t(1) << 20);
  for (;;) {
    // Looked at before every read: a Ctrl-C while a read waits ends that read with EINTR.
    if (Interrupted()) {
      errno = EINTR;
      return Fd();
    }
    const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fd();
    // The spool's offset is at its end here.
    if (got == 0) return spool;
    if (!WriteAll(spool.get(), buffer.data(), static_cast<size_t>(got))) return Fd();
  }
}

}  // namespace posix
