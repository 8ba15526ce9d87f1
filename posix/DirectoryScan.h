// What a folder holds, as the gathering of an archive's entries sees it: each name with what it
// is itself (a symbolic link is a link, whatever it names); Follow tells what a link names.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace posix {

// Other: a pipe, a socket or a device.
enum class NodeKind { File, Folder, Link, Other, Missing };

struct Node {
  NodeKind kind = NodeKind::Missing;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  bool link = false;  // the name is a symbolic link (kind and size are its target's)
};

// What `path` is; a link at its end is not followed.
Node Inspect(const std::string& path);
// What `path` names, links followed (Missing for a link to nowhere or a loop of links).
Node Follow(const std::string& path);

struct FolderItem {
  std::string name;
  Node node;
};

// The folder's items ("." and ".." left out, links marked) in the order of their names' bytes, so that the
// same tree is always gathered in the same order. False with errno set when the folder cannot
// be read.
bool ListFolder(const std::string& path, std::vector<FolderItem>* items);

}  // namespace posix
