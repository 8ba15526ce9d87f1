/*
 * Opens, renames, reads and writes files through one owned handle. A path first goes through
 * SystemPath, and a code page 949 path through Cp949Path before that; when either gives no path,
 * the result is an invalid File or false and no file call is made. Read and Write share the
 * handle's current position, which Seek sets, while SharedReadAt carries its own offset. Transfers
 * loop until all n bytes are done, so a false result can leave part of the buffer or file already
 * filled.
 */
#include "File.h"

#include <cstring>
#include <cwchar>

#include "LongPath.h"
#include "Text.h"

namespace win {

namespace {

DWORD ShareMode(File::Share s) {
  switch (s) {
    case File::Share::All: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    case File::Share::ReadOnly: return FILE_SHARE_READ;
    case File::Share::None: return 0;
  }
  return 0;
}

// ReadFile and WriteFile take 32-bit counts; large transfers go in pieces of this size.
constexpr DWORD kMaxTransfer = 64u << 20;

}  // namespace

// CreateFileW's INVALID_HANDLE_VALUE is also FileHandle's empty value, so a failed open needs no
// branch here: the caller sees it through valid().
File File::OpenRead(const wchar_t* path, Share share) {
  SystemPath p(path);
  if (!p.get()) return File();
  return File(::CreateFileW(p.get(), GENERIC_READ, ShareMode(share), nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

File File::Create(const wchar_t* path, Share share) {
  SystemPath p(path);
  if (!p.get()) return File();
  return File(::CreateFileW(p.get(), GENERIC_READ | GENERIC_WRITE, ShareMode(share), nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

File File::CreateNew(const wchar_t* path, Lifetime lifetime) {
  SystemPath p(path);
  if (!p.get()) return File();
  const DWORD flags = lifetime == Lifetime::RemovedOnClose
                          ? FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE
                          : FILE_ATTRIBUTE_NORMAL;
  // DELETE access is what lets Rename and MarkForDeletion work on this handle later. Sharing is 0,
  // so nobody else can open the file while it is being written.
  return File(::CreateFileW(p.get(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                            CREATE_NEW, flags, nullptr));
}

bool File::Rename(const wchar_t* path, bool replace) const {
  // The new name goes down as a full NT path ("\??\C:\..." or "\??\UNC\server\..."),
  // which every version takes; the full path also folds doubled backslashes.
  wchar_t full[kMaxPathLength + 1];
  DWORD n = ::GetFullPathNameW(path, kMaxPathLength + 1, full, nullptr);
  if (n == 0) return false;
  // When the buffer is too small the call returns the size needed, terminator included, so a
  // larger n means that full holds no usable path.
  if (n > kMaxPathLength) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  const wchar_t* rest = full;
  const wchar_t* prefix = L"\\??\\";
  if (std::wcsncmp(full, L"\\\\?\\", 4) == 0) {
    rest = full + 4;  // already in the form "\\?\C:\..." or "\\?\UNC\..."
    // n always counts the characters from rest on, without the terminator; each branch that moves
    // rest must lower n by as much, as the length and the copy below depend on it.
    n -= 4;
  } else if (full[0] == L'\\' && full[1] == L'\\') {
    // The two leading backslashes give way to the prefix: "\\s\d\a.txt" has 11 characters, 9
    // remain, and with the 8 of the prefix the name is 17 characters, or 34 bytes.
    prefix = L"\\??\\UNC\\";
    rest = full + 2;
    n -= 2;
  }
  const size_t prefixLength = std::wcslen(prefix);
  // Room for the longer prefix (8 characters), the longest path and its terminator. The name runs
  // past the end of the struct, so the buffer has to carry it.
  constexpr size_t kBufferSize =
      sizeof(FILE_RENAME_INFO) + (8 + kMaxPathLength + 1) * sizeof(wchar_t);
  alignas(FILE_RENAME_INFO) unsigned char buffer[kBufferSize] = {};
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer);
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  // In bytes, not characters, and without the terminator that the second copy adds.
  info->FileNameLength = static_cast<DWORD>((prefixLength + n) * sizeof(wchar_t));
  std::memcpy(info->FileName, prefix, prefixLength * sizeof(wchar_t));
  std::memcpy(info->FileName + prefixLength, rest, (n + 1) * sizeof(wchar_t));
  return ::SetFileInformationByHandle(h_.get(), FileRenameInfo, info, sizeof buffer) != FALSE;
}

// The code page 949 forms: converted exactly, then the wide calls.
File File::OpenRead(const char* path, Share share) {
  Cp949Path p(path);
  return p.get() ? OpenRead(p.get(), share) : File();
}

File File::Create(const char* path, Share share) {
  Cp949Path p(path);
  return p.get() ? Create(p.get(), share) : File();
}

File File::CreateNew(const char* path) {
  Cp949Path p(path);
  return p.get() ? CreateNew(p.get()) : File();
}

bool File::Rename(const char* path, bool replace) const {
  Cp949Path p(path);
  return p.get() && Rename(p.get(), replace);
}

bool File::MarkForDeletion() const {
  FILE_DISPOSITION_INFO info = {};
  info.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(h_.get(), FileDispositionInfo, &info, sizeof info) != FALSE;
}

int64_t File::Size() const {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(h_.get(), &size)) return -1;
  return size.QuadPart;
}

bool File::Seek(int64_t pos) const {
  LARGE_INTEGER to;
  to.QuadPart = pos;
  return pos >= 0 && ::SetFilePointerEx(h_.get(), to, nullptr, FILE_BEGIN);
}

bool File::Read(void* dst, size_t n) const {
  auto* p = static_cast<char*>(dst);
  while (n > 0) {
    // 150 MiB goes as 64, 64 and 22 MiB.
    DWORD want = n < kMaxTransfer ? static_cast<DWORD>(n) : kMaxTransfer;
    DWORD got = 0;
    if (!::ReadFile(h_.get(), p, want, &got, nullptr)) return false;
    // Success with no bytes means the end of the file: fewer than n bytes were left, which counts
    // as failure here.
    if (got == 0) {
      ::SetLastError(ERROR_HANDLE_EOF);
      return false;
    }
    p += got;
    n -= got;
  }
  return true;
}

// On a handle opened without FILE_FLAG_OVERLAPPED, as here, each read still moves the file's
// position, so a Read or Write without a Seek must not follow or run alongside.
bool File::SharedReadAt(int64_t pos, void* dst, size_t n) const {
  if (pos < 0) {
    ::SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  auto* p = static_cast<char*>(dst);
  while (n > 0) {
    DWORD want = n < kMaxTransfer ? static_cast<DWORD>(n) : kMaxTransfer;
    DWORD got = 0;
    OVERLAPPED at{};
    // The offset travels in two halves: 5 GiB (0x140000000) becomes Offset 0x40000000 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(pos));
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(pos) >> 32);
    if (!::ReadFile(h_.get(), p, want, &got, &at)) return false;
    if (got == 0) {
      ::SetLastError(ERROR_HANDLE_EOF);
      return false;
    }
    p += got;
    n -= got;
    pos += got;
  }
  return true;
}

bool File::Write(const void* src, size_t n) const {
  auto* p = static_cast<const char*>(src);
  while (n > 0) {
    DWORD want = n < kMaxTransfer ? static_cast<DWORD>(n) : kMaxTransfer;
    DWORD put = 0;
    if (!::WriteFile(h_.get(), p, want, &put, nullptr)) return false;
    if (put == 0) {
      // Nothing written, and no error from the system: say why, as every failure does.
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    p += put;
    n -= put;
  }
  return true;
}

}  // namespace win
