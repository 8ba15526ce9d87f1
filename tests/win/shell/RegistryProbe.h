// Reading back and clearing the registration in Wine's real registry.
#pragma once

#include <windows.h>

#include <string>

namespace shelltest {

// The root of the registration: HKEY_CLASSES_ROOT itself, or the user's own classes (which
// Wine does not show inside HKEY_CLASSES_ROOT, so they are read directly).
struct Hive {
  HKEY root;
  const char* prefix;
};
inline const Hive kClassesRoot{HKEY_CLASSES_ROOT, ""};
inline const Hive kUserClasses{HKEY_CURRENT_USER, "Software\\Classes\\"};

inline std::string Path(const Hive& hive, const std::string& key) { return hive.prefix + key; }

struct RegValue {
  bool found = false;
  DWORD type = REG_NONE;
  std::string bytes;  // as stored, with the terminating zero of a REG_SZ
};

inline RegValue ReadValue(const Hive& hive, const std::string& key, const char* name) {
  RegValue v;
  HKEY k;
  if (RegOpenKeyExA(hive.root, Path(hive, key).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
    return v;
  DWORD size = 0;
  if (RegQueryValueExA(k, name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
    v.bytes.resize(size);
    v.found = RegQueryValueExA(k, name, nullptr, &v.type,
                               reinterpret_cast<BYTE*>(&v.bytes[0]), &size) == ERROR_SUCCESS;
    v.bytes.resize(size);
  }
  RegCloseKey(k);
  return v;
}

// The text as the shell reads it (UTF-16), without its terminating zero.
inline std::wstring ReadText(const Hive& hive, const std::string& key) {
  HKEY k;
  if (RegOpenKeyExA(hive.root, Path(hive, key).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
    return L"<missing>";
  wchar_t buf[512] = {};
  DWORD size = sizeof buf - sizeof(wchar_t);
  DWORD type = 0;
  LONG rc = RegQueryValueExW(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS && type == REG_SZ ? std::wstring(buf) : L"<unreadable>";
}

inline bool KeyExists(const Hive& hive, const std::string& key) {
  HKEY k;
  if (RegOpenKeyExA(hive.root, Path(hive, key).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
    return false;
  RegCloseKey(k);
  return true;
}

// The number of values of the key (-1 when it is missing).
inline long ValueCount(const Hive& hive, const std::string& key) {
  HKEY k;
  if (RegOpenKeyExA(hive.root, Path(hive, key).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
    return -1;
  DWORD values = 0;
  LONG rc = RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? static_cast<long>(values) : -1;
}

// Removes every key the registration writes, in both hives.
inline void ClearRegistration() {
  for (const Hive& hive : {kClassesRoot, kUserClasses})
    for (const char* key : {".kbp", "KBPProgram",
                            "MIME\\Database\\Content Type\\application/x-testapp-kbp",
                            "Directory\\Shell\\kbp"})
      RegDeleteTreeA(hive.root, Path(hive, key).c_str());
}

}  // namespace shelltest
