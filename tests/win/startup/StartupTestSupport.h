// What the start-up tests share: a registry that records the registration (or refuses it), the
// code page 949 bytes of the texts they look for, and the layout of a self-extractor.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "archiver/shell/ShellRegistry.h"

namespace test {

// Records every value written; with refuseAll every key and value is refused, as for a user
// who may write neither HKEY_CLASSES_ROOT nor his own classes.
class RecordingRegistry : public archiver::ShellRegistry {
 public:
  struct Set {
    HKEY root;
    std::string key, name, data;  // data: the bytes given, as many as the size says
  };
  bool refuseAll = false;
  std::vector<Set> sets;
  int notifications = 0;

  bool CreateKey(HKEY root, const std::string& path) override {
    root_ = root;
    key_ = path;
    open_ = !refuseAll;
    return open_;
  }
  bool SetValue(const std::string& name, DWORD, const void* data, DWORD size) override {
    if (!open_) return false;
    sets.push_back({root_, key_, name, std::string(static_cast<const char*>(data), size)});
    return true;
  }
  void CloseKey() override { open_ = false; }
  void NotifyAssociationsChanged() override { ++notifications; }

  // The data of the last write of key\name, or "<unset>".
  std::string Data(const std::string& key, const std::string& name) const {
    std::string found = "<unset>";
    for (const Set& s : sets)
      if (s.key == key && s.name == name) found = s.data;
    return found;
  }

 private:
  HKEY root_ = nullptr;
  std::string key_;
  bool open_ = false;
};

// 자동압축해제 파일 생성 완료
inline const char kBytesSelfExtractorDone[] =
    "\xc0\xda\xb5\xbf\xbe\xd0\xc3\xe0\xc7\xd8\xc1\xa6\x20\xc6\xc4\xc0\xcf\x20\xbb\xfd\xbc\xba"
    "\x20\xbf\xcf\xb7\xe1";
// Nalvo 압축 프로그램
inline const char kBytesTypeDescription[] =
    "Nalvo \xbe\xd0\xc3\xe0\x20\xc7\xc1\xb7\xce\xb1\xd7\xb7\xa5";
// 압축해제 완료
inline const char kBytesExtractDone[] = "\xbe\xd0\xc3\xe0\xc7\xd8\xc1\xa6\x20\xbf\xcf\xb7\xe1";

// A self-extractor as it must be: the stub, the archive and the stub length (8 bytes, LE).
inline std::string SelfExtractorOf(const std::string& stub, const std::string& archive) {
  std::string length(8, '\0');
  for (int i = 0; i < 8; ++i)
    length[i] = static_cast<char>((static_cast<unsigned long long>(stub.size()) >> (8 * i)) & 0xff);
  return stub + archive + length;
}

// The path of the running program.
inline std::string OwnExecutablePath() {
  char path[MAX_PATH + 1] = "";
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

}  // namespace test
