/*
 * Settles which file an output path really means, then makes the temporary file that will take its
 * place. Prepare must succeed before Create: it leaves behind the folder, the last name and the
 * stat of a file to be replaced, from which Create works. Prepare changes nothing on disk.
 */
#include "OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kbptool {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinkHops = 40;

std::string KindText(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool OutputFile::Prepare(const std::string& given, std::string* reason) {
  std::string path = given;
  for (int hop = 0;; ++hop) {
    // A name ending in a slash can only mean a folder, and would leave no file name after the last
    // slash.
    if (!path.empty() && path.back() == '/') {
      *reason = "is a folder";
      return false;
    }
    if (::lstat(path.c_str(), &existing_) != 0) {
      if (errno != ENOENT) {
        *reason = std::strerror(errno);
        return false;
      }
      replacing_ = false;
      break;  // a new file (a link to nowhere makes the file it names)
    }
    if (!S_ISLNK(existing_.st_mode)) {
      if (!S_ISREG(existing_.st_mode)) {
        *reason = "is " + KindText(existing_.st_mode) + ", not a file: left as it is";
        return false;
      }
      replacing_ = true;
      break;
    }
    // Forty links in a row are followed and the next is refused, which also ends a loop of links.
    if (hop == kMaxLinkHops) {
      *reason = std::strerror(ELOOP);
      return false;
    }
    // One byte more than the link's size: readlink cuts a long target silently, so a full buffer
    // means it did not fit.
    std::vector<char> target(static_cast<size_t>(existing_.st_size > 0 ? existing_.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) {
      *reason = std::strerror(n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    const std::string next(target.data(), static_cast<size_t>(n));
    // A relative target counts from the link's own folder: /a/b naming c/d becomes /a/c/d.
    path = next[0] == '/' ? next : FolderOf(path) + "/" + next;
  }
  // After a link to nowhere existing_ would still describe the link.
  if (!replacing_) existing_ = {};
  folderPath_ = FolderOf(path);
  const size_t slash = path.find_last_of('/');
  name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  return true;
}

int OutputFile::Create(mode_t newMode) {
  folder_ = posix::Fd(::open(folderPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_.valid()) return errno;
  if (int e = part_.Create(folder_.get(), name_)) return e;
  if (replacing_) {
    // Only root may give a file away; anyone else keeps the group where the system allows it.
    if (::fchown(part_.fd(), existing_.st_uid, existing_.st_gid) != 0)
      (void)::fchown(part_.fd(), static_cast<uid_t>(-1), existing_.st_gid);
    // Comes after the owner, since changing the owner can clear the set-user-ID and set-group-ID
    // bits.
    if (::fchmod(part_.fd(), existing_.st_mode & 07777) != 0) return errno;
  } else {
    // umask can only be read by setting it, so it is put back at once. fchmod ignores the mask,
    // hence the masking by hand: 0777 under mask 022 gives 0755.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(part_.fd(), newMode & ~mask) != 0) return errno;
  }
  return 0;
}

}  // namespace kbptool
