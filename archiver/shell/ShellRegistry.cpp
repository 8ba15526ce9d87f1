#include "archiver/shell/ShellRegistry.h"

#include <shlobj.h>

namespace archiver {

bool Win32Registry::CreateKey(HKEY root, const std::string& path) {
  key_.Reset();
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Setting values is all we do with the key, so that is all we ask for.
  LONG rc = ::RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_SET_VALUE, nullptr, &key, &disposition);
  if (rc != ERROR_SUCCESS) return false;
  key_.Reset(key);
  return true;
}

bool Win32Registry::SetValue(const std::string& name, DWORD type, const void* data, DWORD size) {
  if (!key_) return false;
  return ::RegSetValueExA(key_.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data),
                          size) == ERROR_SUCCESS;
}

void Win32Registry::NotifyAssociationsChanged() {
  ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

}  // namespace archiver
