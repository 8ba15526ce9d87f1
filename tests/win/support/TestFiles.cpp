/*
 * Creates, reads, lists and removes files for the tests. Most calls take narrow paths, but removal
 * converts to wide ones so that it can use the long path form. TempFolder ties a folder's life to
 * an object by clearing the name, creating the folder and removing the tree at the end. Both
 * RemoveTree overloads meet in the wide one, whose path check comes before anything is deleted.
 * Failed reads and writes are reported to the caller, whereas a refused removal aborts the
 * program.
 */
#include "TestFiles.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwctype>

#include "win32/Handle.h"
#include "win32/Text.h"

namespace kbptest {

namespace {

// Recurses with two paths in step: folder is where to search, prefix is what to report. A file
// y.txt in subfolder x gives "x\" and then "x\y.txt". A folder that cannot be searched adds
// nothing.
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

// "X:\\name...": absolute, on a drive, and not the drive itself; no "." or ".." part.
bool IsBelowADrive(const std::wstring& path) {
  // The shortest path accepted has four characters, such as "C:\a"; the root "C:\" has three.
  if (path.size() < 4 || !iswalpha(path[0]) || path[1] != L':' || path[2] != L'\\' ||
      path[3] == L'\\')
    return false;
  // The added backslash lets the last part match like the others: "C:\x\.." becomes "C:\x\..\" and
  // is refused.
  std::wstring parts = path + L"\\";
  return parts.find(L"\\.\\") == std::wstring::npos &&
         parts.find(L"\\..\\") == std::wstring::npos && parts.find(L"\\\\", 2) == std::wstring::npos;
}

// Everything inside `folder` (long form, ending with a backslash).
void RemoveContents(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  win::FindHandle h(::FindFirstFileW((folder + L"*").c_str(), &fd));
  if (!h.valid()) return;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring child = folder + name;
    ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
    // A junction or folder link carries both flags and must not be entered, or the contents of its
    // target would go. DeleteFileW fails on it, and RemoveDirectoryW then removes just the link.
    if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      RemoveContents(child + L"\\");
      ::RemoveDirectoryW(child.c_str());
    } else if (!::DeleteFileW(child.c_str())) {
      ::RemoveDirectoryW(child.c_str());
    }
  } while (::FindNextFileW(h.get(), &fd));
}

}  // namespace

TempFolder::TempFolder(const std::string& prefix) {
  // Shared by all TempFolder objects, so two with the same prefix in one process get different
  // names, ending in "-0\" and "-1\" for instance.
  static std::atomic<int> counter{0};
  char base[MAX_PATH + 1];
  ::GetTempPathA(sizeof base, base);
  path_ = std::string(base) + prefix + "-" + std::to_string(::GetCurrentProcessId()) + "-" +
          std::to_string(counter++) + "\\";
  // Process ids are reused, so a killed run may have left a folder of this very name.
  RemoveTree(path_);
  MakeFolder(path_);
}

TempFolder::~TempFolder() { RemoveTree(path_); }

bool WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  // Empty content needs no write, since CREATE_ALWAYS has already cut the file to zero length. A
  // short write counts as a failure.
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
  // Stays without a value unless the whole file was read, so an empty file (an empty string)
  // differs from a failed read.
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

// Creates one level only, so the parent must exist. A name already taken counts as success.
bool MakeFolder(const std::string& path) {
  return ::CreateDirectoryA(path.c_str(), nullptr) ||
         ::GetLastError() == ERROR_ALREADY_EXISTS;
}

void RemoveTree(const std::wstring& path) {
  std::wstring folder = path;
  // The "\\?\" form is not normalised by Windows, so it is done here: "C:/x//" becomes "C:\x".
  std::replace(folder.begin(), folder.end(), L'/', L'\\');
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  if (!IsBelowADrive(folder)) {
    std::fwprintf(stderr, L"RemoveTree refused \"%ls\": not an absolute path below a drive\n",
                  path.c_str());
    std::abort();
  }
  // The long form reaches trees deeper than MAX_PATH and takes every name as it is.
  std::wstring longForm = L"\\\\?\\" + folder;
  ::SetFileAttributesW(longForm.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The reset above cannot clear the directory and reparse point flags, so they can still be
  // relied on here. A missing path is no error, which TempFolder's constructor needs.
  DWORD attributes = ::GetFileAttributesW(longForm.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    RemoveContents(longForm + L"\\");
  if (!::DeleteFileW(longForm.c_str())) ::RemoveDirectoryW(longForm.c_str());
}

void RemoveTree(const std::string& path) {
  std::wstring wide;
  // An inexact conversion could name a different folder, so a failure stops the program.
  if (!win::FromCp949(path, &wide)) {
    std::fprintf(stderr, "RemoveTree refused a name that is not code page 949\n");
    std::abort();
  }
  RemoveTree(wide);
}

std::vector<std::string> ListTree(const std::string& folder) {
  std::vector<std::string> out;
  ListInto(folder, "", &out);
  // The order of FindFirstFile depends on the file system; sorting gives the tests a fixed list to
  // compare with.
  std::sort(out.begin(), out.end());
  return out;
}

std::string WindowsPath(const std::string& buildPath) {
  // "/work/a" becomes "Z:\work\a", Z: being Wine's usual drive for the Unix root. Other paths pass
  // unchanged.
  if (buildPath.empty() || buildPath[0] != '/') return buildPath;
  std::string p = "Z:" + buildPath;
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

}  // namespace kbptest
