// Files and folders for the Windows tests: a temporary folder that removes itself, whole-file
// reads and writes, and a listing of a folder tree.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kbptest {

// A new empty folder below the system's temporary folder; removed with everything in it (read-
// only files included) when the object goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // The folder's path, ending with a backslash.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool WriteBytes(const std::string& path, const std::string& bytes);
std::optional<std::string> ReadBytes(const std::string& path);
bool MakeFolder(const std::string& path);
// Removes a folder with everything in it (read-only files included), however deep; links below
// it are removed, not followed. Only an absolute path below a drive's root is taken: anything
// else (an empty or relative path names the current folder) stops the program, since a test that
// asks for it has lost track of its own folder.
void RemoveTree(const std::wstring& path);
void RemoveTree(const std::string& path);  // code page 949
// Every file and folder below `folder` (which ends with a backslash), relative to it, sorted;
// folders end with a backslash.
std::vector<std::string> ListTree(const std::string& folder);

// A path given at build time in the build machine's form ("/work/...") as a Windows path.
std::string WindowsPath(const std::string& buildPath);

}  // namespace kbptest
