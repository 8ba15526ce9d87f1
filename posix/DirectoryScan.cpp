/*
 * Turns stat results into Nodes, for one path or for all the names in a folder. Inspect and
 * ListFolder describe a link itself, Follow what it leads to. A name that cannot be examined
 * becomes a Missing node, while a folder that cannot be read fails the whole listing.
 */
#include "DirectoryScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Fd.h"

namespace posix {

namespace {

Node FromStat(const struct stat& st) {
  Node n;
  n.kind = S_ISREG(st.st_mode)   ? NodeKind::File
           : S_ISDIR(st.st_mode) ? NodeKind::Folder
           : S_ISLNK(st.st_mode) ? NodeKind::Link
                                 : NodeKind::Other;
  n.device = st.st_dev;
  n.inode = st.st_ino;
  // Only a regular file's size counts; a folder's or a link's is set to 0.
  n.size = S_ISREG(st.st_mode) ? st.st_size : 0;
  return n;
}

class DirStream {
 public:
  explicit DirStream(DIR* d) : d_(d) {}
  ~DirStream() {
    if (d_) ::closedir(d_);
  }
  DirStream(const DirStream&) = delete;
  DirStream& operator=(const DirStream&) = delete;
  DIR* get() const { return d_; }

 private:
  DIR* d_;
};

}  // namespace

Node Inspect(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return Node{};
  return FromStat(st);
}

Node Follow(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Node{};
  return FromStat(st);
}

bool ListFolder(const std::string& path, std::vector<FolderItem>* items) {
  items->clear();
  Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return false;
  // closedir closes the descriptor its stream was given, so the stream gets a duplicate and folder
  // keeps its own for fstatat.
  int fd = ::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return false;
  DirStream dir(::fdopendir(fd));
  if (!dir.get()) {
    ::close(fd);
    return false;
  }
  // readdir returns null both at the end and on an error, and only errno tells them apart. It is
  // cleared again after each item, since fstatat may have set it.
  errno = 0;
  while (dirent* e = ::readdir(dir.get())) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    FolderItem item;
    item.name = e->d_name;
    struct stat st;
    // An item that vanished since readdir stays in the list as Missing.
    if (::fstatat(folder.get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
      item.node = FromStat(st);
    items->push_back(std::move(item));
    errno = 0;
  }
  if (errno != 0) return false;
  std::sort(items->begin(), items->end(),
            [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
  return true;
}

}  // namespace posix
