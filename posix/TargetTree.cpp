#include "TargetTree.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <string_view>

#include "archive/PartName.h"

namespace posix {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// mkdir -p for the root that the user names: links in it are the user's own and are followed.
int MakeFolders(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (int e = MakeFolders(path.substr(0, slash))) return e;
  }
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  return 0;
}

// rename without replacing. Where the file system has no such rename, a hard link and the
// removal of the temporary name do the same.
int RenameKeeping(int folder, const std::string& from, const std::string& to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return errno;
  ::unlinkat(folder, from.c_str(), 0);
  return 0;
}

// The temporary name of the given attempt, cut to the longest name the system takes: what the
// counter and the suffix need comes off the end of the name, never inside a UTF-8 character.
std::string TemporaryName(const std::string& name, int attempt) {
  std::string part = kbp::PartName(name, attempt);
  if (part.size() <= NAME_MAX) return part;
  const size_t tail = part.size() - name.size();
  if (tail >= NAME_MAX) return part;  // cannot be made to fit: the system says so
  size_t kept = NAME_MAX - tail;
  while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
  return kbp::PartName(std::string_view(name).substr(0, kept), attempt);
}

}  // namespace

int TargetTree::Open(const std::string& root) {
  if (int e = MakeFolders(root)) return e;
  root_ = Fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return root_.valid() ? 0 : errno;
}

Fd TargetTree::OpenFolder(const std::vector<std::string>& components, size_t count, bool create,
                          int* error) const {
  Fd current(::fcntl(root_.get(), F_DUPFD_CLOEXEC, 0));
  if (!current.valid()) {
    *error = errno;
    return Fd();
  }
  for (size_t i = 0; i < count; ++i) {
    const char* name = components[i].c_str();
    Fd next(::openat(current.get(), name, kFolderFlags));
    if (!next.valid() && errno == ENOENT && create) {
      // Another worker may make the same folder at the same moment.
      if (::mkdirat(current.get(), name, 0777) != 0 && errno != EEXIST) {
        *error = errno;
        return Fd();
      }
      next = Fd(::openat(current.get(), name, kFolderFlags));
    }
    if (!next.valid()) {
      *error = errno;
      return Fd();
    }
    current = std::move(next);
  }
  *error = 0;
  return current;
}

int PartFile::Create(int folderFd, const std::string& name,
                     const std::function<bool(const std::string&)>& reserved) {
  Abandon();
  for (int attempt = 1; attempt <= kbp::kMaxPartNameAttempts; ++attempt) {
    std::string part = TemporaryName(name, attempt);
    if (reserved && reserved(part)) continue;
    Fd fd(::openat(folderFd, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   0666));
    if (fd.valid()) {
      folder_ = folderFd;
      name_ = name;
      partName_ = std::move(part);
      file_ = std::move(fd);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int PartFile::Commit(bool keepExisting) {
  int error = 0;
  if (::close(file_.get()) != 0 && errno != EINTR) error = errno;
  (void)file_.Release();
  if (error == 0) {
    if (keepExisting) {
      error = RenameKeeping(folder_, partName_, name_);
    } else if (::renameat(folder_, partName_.c_str(), folder_, name_.c_str()) != 0) {
      error = errno;
    }
  }
  if (error != 0) ::unlinkat(folder_, partName_.c_str(), 0);
  partName_.clear();
  return error;
}

void PartFile::Abandon() {
  if (partName_.empty()) return;
  file_.Reset();
  ::unlinkat(folder_, partName_.c_str(), 0);
  partName_.clear();
}

bool ExistsIn(int folderFd, const std::string& name) {
  struct stat st;
  return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace posix
