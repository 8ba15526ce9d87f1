// A file that kbp writes (an archive, a self-extractor), made whole before it takes its name:
// written as "<name>.part" beside it and renamed at the end; removed when the run fails or is
// interrupted.
#pragma once

#include <string>

#include "posix/Fd.h"
#include "posix/TargetTree.h"

namespace kbptool {

class OutputFile {
 public:
  // 0 or an errno.
  int Create(const std::string& path);
  int fd() const { return part_.fd(); }
  // The folder it is written in.
  const std::string& folder() const { return folderPath_; }
  // 0 or an errno.
  int Commit() { return part_.Commit(false); }

 private:
  std::string folderPath_;
  posix::Fd folder_;  // declared before part_: the part file is removed through it
  posix::PartFile part_;
};

}  // namespace kbptool
