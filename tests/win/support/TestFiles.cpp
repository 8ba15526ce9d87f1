#include "TestFiles.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "win32/Handle.h"

namespace kbptest {

namespace {

void ListInto(const std::string& folder, const std::string& prefix,
              std::vector<std::string>* out) {
  WIN32_FIND_DATAA fd;
  win::FindHandle h(::FindFirstFileA((folder + "*").c_str(), &fd));
  if (!h.valid()) return;
  do {
    std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out->push_back(prefix + name + "\\");
      ListInto(folder + name + "\\", prefix + name + "\\", out);
    } else {
      out->push_back(prefix + name);
    }
  } while (::FindNextFileA(h.get(), &fd));
}

}  // namespace

TempFolder::TempFolder(const std::string& prefix) {
  static std::atomic<int> counter{0};
  char base[MAX_PATH + 1];
  ::GetTempPathA(sizeof base, base);
  path_ = std::string(base) + prefix + "-" + std::to_string(::GetCurrentProcessId()) + "-" +
          std::to_string(counter++) + "\\";
  RemoveTree(path_);
  MakeFolder(path_);
}

TempFolder::~TempFolder() { RemoveTree(path_); }

bool WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = bytes.empty() ||
            (::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
             put == bytes.size());
  ::CloseHandle(h);
  return ok;
}

std::optional<std::string> ReadBytes(const std::string& path) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size;
  std::optional<std::string> result;
  if (::GetFileSizeEx(h, &size)) {
    std::string s(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    if (s.empty() || (::ReadFile(h, &s[0], static_cast<DWORD>(s.size()), &got, nullptr) &&
                      got == s.size()))
      result = std::move(s);
  }
  ::CloseHandle(h);
  return result;
}

bool MakeFolder(const std::string& path) {
  return ::CreateDirectoryA(path.c_str(), nullptr) ||
         ::GetLastError() == ERROR_ALREADY_EXISTS;
}

void RemoveTree(const std::string& path) {
  std::string folder = path;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  {
    WIN32_FIND_DATAA fd;
    win::FindHandle h(::FindFirstFileA((folder + "*").c_str(), &fd));
    if (h.valid()) {
      do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        std::string child = folder + name;
        ::SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        // Links are removed, not followed.
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
          RemoveTree(child);
        } else if (!::DeleteFileA(child.c_str())) {
          ::RemoveDirectoryA(child.c_str());
        }
      } while (::FindNextFileA(h.get(), &fd));
    }
  }
  ::RemoveDirectoryA(folder.c_str());
}

std::vector<std::string> ListTree(const std::string& folder) {
  std::vector<std::string> out;
  ListInto(folder, "", &out);
  std::sort(out.begin(), out.end());
  return out;
}

std::string WindowsPath(const std::string& buildPath) {
  if (buildPath.empty() || buildPath[0] != '/') return buildPath;
  std::string p = "Z:" + buildPath;
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

}  // namespace kbptest
