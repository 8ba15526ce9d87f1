/*
 * Turns what stat reports into nodes and listed items, for single paths and for whole folders.
 * List opens the folder once and looks at each name relative to that descriptor, so the path is
 * resolved only at the start. The followLinks_ flag chooses between stat and lstat behaviour in
 * both List and the lister's Inspect.
 */
#include "FolderLister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "Fd.h"
#include "engine/NameOrder.h"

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
  // A link's st_size is the length of its target and a folder's depends on the file system, so
  // only regular files report a size.
  n.size = S_ISREG(st.st_mode) ? st.st_size : 0;
  return n;
}

engine::ListedItem<std::string> ItemFromStat(const struct stat& st) {
  engine::ListedItem<std::string> item;
  item.kind = S_ISREG(st.st_mode)   ? engine::ItemKind::File
              : S_ISDIR(st.st_mode) ? engine::ItemKind::Folder
              : S_ISLNK(st.st_mode) ? engine::ItemKind::Link
                                    : engine::ItemKind::Other;
  item.id.device = static_cast<uint64_t>(st.st_dev);
  item.id.index = static_cast<uint64_t>(st.st_ino);
  item.id.known = true;
  item.size = S_ISREG(st.st_mode) ? st.st_size : 0;
  return item;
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

bool FolderLister::List(const std::string& path,
                        std::vector<engine::ListedItem<std::string>>* items, uint32_t* error) {
  items->clear();
  auto failed = [&] {
    *error = static_cast<uint32_t>(errno);
    return false;
  };
  Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return failed();
  // fdopendir takes over the descriptor it is given and closedir closes it. The stream therefore
  // gets a duplicate, and `folder` keeps its own for the fstatat calls.
  int fd = ::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return failed();
  DirStream dir(::fdopendir(fd));
  if (!dir.get()) {
    // A failed fdopendir leaves the descriptor with the caller, and closing it may change errno,
    // which `failed` reads.
    const int e = errno;
    ::close(fd);
    errno = e;
    return failed();
  }
  // readdir returns null both at the end and on an error, and only errno tells them apart. It is
  // cleared again after each item, since a failed fstatat leaves it set.
  errno = 0;
  while (dirent* e = ::readdir(dir.get())) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    engine::ListedItem<std::string> item;
    // Followed, a link to nowhere stays a link; what cannot be looked at at all is Other.
    if (::fstatat(folder.get(), e->d_name, &st, followLinks_ ? 0 : AT_SYMLINK_NOFOLLOW) == 0 ||
        (followLinks_ && ::fstatat(folder.get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0))
      item = ItemFromStat(st);
    item.name = e->d_name;
    item.orderName = engine::OrderName(item.name);
    items->push_back(std::move(item));
    errno = 0;
  }
  // After an error part way, `items` still holds the names read so far.
  if (errno != 0) return failed();
  return true;
}

engine::ListedItem<std::string> FolderLister::Inspect(const std::string& path) {
  struct stat st;
  const int r = followLinks_ ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (r != 0) {
    engine::ListedItem<std::string> missing;
    missing.kind = engine::ItemKind::Missing;
    return missing;
  }
  return ItemFromStat(st);
}

// "/" and "a" give "/a", not "//a"; an empty folder also gives "/a", a path from the root.
std::string FolderLister::Join(const std::string& folder, const std::string& name) const {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace posix
