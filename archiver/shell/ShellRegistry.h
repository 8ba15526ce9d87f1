// The registry and shell calls that the file-type registration makes, behind one small
// interface so that a refused write can be played in a test. The real one, Win32Registry, goes
// straight to the Win32 registry; it holds at most one open key.
#pragma once

#include <windows.h>

#include <string>

#include "win32/Handle.h"

namespace archiver {

class ShellRegistry {
 public:
  virtual ~ShellRegistry() = default;
  // Closes the current key, then opens `path` below `root` for writing values, creating it and
  // any missing parents. False when that is refused; then no key is open.
  virtual bool CreateKey(HKEY root, const std::string& path) = 0;
  // Writes one value of the open key (an empty name is the key's default value). False when
  // the write is refused or no key is open.
  virtual bool SetValue(const std::string& name, DWORD type, const void* data, DWORD size) = 0;
  virtual void CloseKey() = 0;
  // Tells the shell that file associations changed.
  virtual void NotifyAssociationsChanged() = 0;
};

class Win32Registry : public ShellRegistry {
 public:
  bool CreateKey(HKEY root, const std::string& path) override;
  bool SetValue(const std::string& name, DWORD type, const void* data, DWORD size) override;
  void CloseKey() override { key_.Reset(); }
  void NotifyAssociationsChanged() override;

 private:
  win::UniqueKey key_;
};

}  // namespace archiver
