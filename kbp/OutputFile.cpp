#include "OutputFile.h"

#include <fcntl.h>

#include <cerrno>

namespace kbptool {

int OutputFile::Create(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  folderPath_ = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return EISDIR;
  folder_ = posix::Fd(::open(folderPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_.valid()) return errno;
  return part_.Create(folder_.get(), name);
}

}  // namespace kbptool
