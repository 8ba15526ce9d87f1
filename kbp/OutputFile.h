// A file that kbp writes (an archive, a self-extractor), made whole before it takes its name:
// written as "<name>.part" beside it and renamed at the end; removed when the run fails or is
// interrupted.
//
// What the user names is looked at first (Prepare): a symbolic link is followed to the file it
// names, which is the one replaced (the link stays); something there that is not a regular file
// (a device, a FIFO, a socket, a folder) is refused and left as it is; a file that is replaced
// keeps its mode and, where the system lets us, its owner.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "posix/Fd.h"
#include "posix/TargetTree.h"

namespace kbptool {

class OutputFile {
 public:
  // Resolves and checks `path`; false with the reason for people (without the path) when it
  // cannot be written.
  bool Prepare(const std::string& path, std::string* reason);
  // The file that is replaced (links followed); its kind is Missing when there is none.
  dev_t existingDevice() const { return existing_.st_dev; }
  ino_t existingInode() const { return existing_.st_ino; }
  bool replacing() const { return replacing_; }

  // Makes the temporary file; a new file gets `newMode` (within the user's mask), a replaced
  // one the mode and owner it has. 0 or an errno.
  int Create(mode_t newMode = 0666);
  int fd() const { return part_.fd(); }
  // The folder it is written in.
  const std::string& folder() const { return folderPath_; }
  // 0 or an errno.
  int Commit() { return part_.Commit(false); }

 private:
  std::string folderPath_, name_;
  struct stat existing_ {};
  bool replacing_ = false;
  posix::Fd folder_;  // declared before part_: the part file is removed through it
  posix::PartFile part_;
};

}  // namespace kbptool
