// The folder that an extraction writes into, reached only through descriptors: every component
// of an entry's path is opened with openat(..., O_NOFOLLOW) from the descriptor of its parent,
// so that no symbolic link already in the tree (nor one planted while the extraction runs) is
// followed out of it. Files are written under a temporary name (archive/PartName.h), created
// exclusively in the target's folder, and put under their name by one rename when whole.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Fd.h"

namespace posix {

class TargetTree {
 public:
  // Opens `root`, creating it (and its missing parents) when it is not there; 0 or an errno.
  int Open(const std::string& root);

  // Opens the folder made of the first `count` components below the root, creating those that
  // are missing when `create` is set. A component that is a link, or not a folder, fails
  // (ELOOP, ENOTDIR). Returns an invalid descriptor with *error set on failure.
  Fd OpenFolder(const std::vector<std::string>& components, size_t count, bool create,
                int* error) const;

 private:
  Fd root_;
};

// A file being written under its temporary name. Destroying it before Commit removes it.
class PartFile {
 public:
  PartFile() = default;
  ~PartFile() { Abandon(); }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Creates the temporary file for `name` in the folder `folderFd` (which must outlive this
  // object); 0 or an errno. A temporary name for which `reserved` says true (a name that
  // something else is to take, such as another entry's) is passed over.
  int Create(int folderFd, const std::string& name,
             const std::function<bool(const std::string&)>& reserved = nullptr);
  int fd() const { return file_.get(); }
  bool IsOpen() const { return file_.valid(); }
  // Puts the file under its name, replacing what was there, or, with `keepExisting`, failing
  // with EEXIST when the name is taken; 0 or an errno (the file is then removed).
  int Commit(bool keepExisting);
  // Removes the temporary file; a file under the target's name stays as it was.
  void Abandon();

 private:
  int folder_ = -1;
  std::string name_;
  std::string partName_;
  Fd file_;
};

// True when `name` exists in the folder (a link counts, and is not followed).
bool ExistsIn(int folderFd, const std::string& name);

}  // namespace posix
