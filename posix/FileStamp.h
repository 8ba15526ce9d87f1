// A file's time and permission bits, and symbolic links, read and set without following a
// link: what the extension block keeps of a file on this system.
#pragma once

#include <cstdint>
#include <string>

namespace posix {

struct Stamp {
  uint64_t time = 0;   // modification time, 100-ns units since 1601 UTC
  uint32_t mode = 0;   // permission bits (07777)
  bool link = false;   // a symbolic link (time and mode are the link's own)
};

// The stamp of `path` itself (a link is not followed unless `followLink`); false with errno set.
bool ReadStamp(const std::string& path, Stamp* out, bool followLink = false);
// The target of the link `path`, as it holds it; false with errno set.
bool ReadLinkTarget(const std::string& path, std::string* target);

// Sets the modification time (the access time too) of an open file; 0 or an errno.
int SetTime(int fd, uint64_t time);
// The same for `name` in the folder `folderFd`, a link's own time where it is one.
int SetTimeAt(int folderFd, const std::string& name, uint64_t time);
// Sets the permission bits of an open file or folder; 0 or an errno.
int SetMode(int fd, uint32_t mode);
// Makes the symbolic link `name` in `folderFd` pointing at `target`; 0 or an errno.
int MakeLinkAt(int folderFd, const std::string& name, const std::string& target);

}  // namespace posix
