// The Linux lister under the walker (engine/FolderWalk.h), and what a path is: each name with
// what it is, links followed or not as asked (followed, a link to a file is a file, a link to a
// folder a folder, and a link to nowhere stays a link; a pipe, socket or device is neither).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "engine/FolderLister.h"

namespace posix {

// Other: a pipe, a socket or a device.
enum class NodeKind { File, Folder, Link, Other, Missing };

struct Node {
  NodeKind kind = NodeKind::Missing;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
};

// What `path` is; a link at its end is not followed.
Node Inspect(const std::string& path);
// What `path` names, links followed (Missing for a link to nowhere or a loop of links).
Node Follow(const std::string& path);

class FolderLister : public engine::FolderLister<std::string> {
 public:
  // Not following links, a symbolic link is listed as a link, whatever it names; following
  // them, only a link that names nothing (or a loop of links) is.
  explicit FolderLister(bool followLinks = true) : followLinks_(followLinks) {}

  // The items with their names' bytes; the order names are their UTF-8 read as UTF-16
  // (engine/NameOrder.h). False with the error (errno) when the folder cannot be read.
  bool List(const std::string& folder, std::vector<engine::ListedItem<std::string>>* items,
            uint32_t* error) override;
  engine::ListedItem<std::string> Inspect(const std::string& path) override;
  std::string Join(const std::string& folder, const std::string& name) const override;

 private:
  bool followLinks_;
};

}  // namespace posix
