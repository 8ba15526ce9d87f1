#include "SafeSave.h"

#include <cstdint>
#include <cwchar>

#include "Paths.h"

namespace win {

namespace {

DWORD LastErrorOr(DWORD fallback) {
  DWORD e = ::GetLastError();
  return e ? e : fallback;
}

bool IsReadOnlyOrFolder(const wchar_t* path) {
  SystemPath p(path);
  DWORD attrs = p.get() ? ::GetFileAttributesW(p.get()) : INVALID_FILE_ATTRIBUTES;
  return attrs != INVALID_FILE_ATTRIBUTES &&
         (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
}

// Creates a new file with a name of its own in the folder of `target` and names it in `path`:
// one create per file, where GetTempFileName would create the file and we would then open it
// a second time.
File CreateTemporaryFile(const wchar_t* target, wchar_t (&path)[kMaxPathLength + 1]) {
  static LONG counter = 0;
  size_t n = FolderPartLength(target);
  // folder + "~kbp" + 8 hex digits of the process + 8 of a counter + ".tmp"
  if (n + 4 + 16 + 4 > kMaxPathLength) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return File();
  }
  const wchar_t hex[] = L"0123456789abcdef";
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t* p = path;
    std::wmemcpy(p, target, n);
    p += n;
    std::wmemcpy(p, L"~kbp", 4);
    p += 4;
    uint32_t parts[2] = {static_cast<uint32_t>(::GetCurrentProcessId()),
                         static_cast<uint32_t>(::InterlockedIncrement(&counter))};
    for (uint32_t v : parts)
      for (int shift = 28; shift >= 0; shift -= 4) *p++ = hex[(v >> shift) & 0xF];
    std::wmemcpy(p, L".tmp", 5);
    File f = File::CreateNew(path);
    if (f.valid() || ::GetLastError() != ERROR_FILE_EXISTS) return f;
  }
  return File();
}

}  // namespace

DWORD SafeFileWriter::Open(const wchar_t* target) {
  Abandon();
  size_t n = std::wcslen(target);
  if (n > kMaxPathLength) return ERROR_FILENAME_EXCED_RANGE;
  std::wmemcpy(target_, target, n + 1);
  file_ = File::CreateNew(target);
  if (file_.valid()) {
    replacing_ = false;
    return 0;
  }
  DWORD e = LastErrorOr(ERROR_WRITE_FAULT);
  if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return e;
  if (IsReadOnlyOrFolder(target_)) return ERROR_ACCESS_DENIED;
  file_ = CreateTemporaryFile(target_, temp_);
  if (!file_.valid()) return LastErrorOr(ERROR_WRITE_FAULT);
  replacing_ = true;
  return 0;
}

DWORD SafeFileWriter::Write(const void* data, size_t size) {
  if (!file_.valid()) return ERROR_INVALID_HANDLE;
  return file_.Write(data, size) ? 0 : LastErrorOr(ERROR_WRITE_FAULT);
}

DWORD SafeFileWriter::Commit() {
  if (!file_.valid()) return ERROR_INVALID_HANDLE;
  if (replacing_) {
    DWORD error = 0;
    if (IsReadOnlyOrFolder(target_)) {
      error = ERROR_ACCESS_DENIED;
    } else if (!file_.Rename(target_, true)) {
      error = LastErrorOr(ERROR_WRITE_FAULT);
    }
    if (error) {
      Abandon();
      return error;
    }
  }
  file_.Close();
  return 0;
}

void SafeFileWriter::Abandon() {
  if (!file_.valid()) return;
  // Removed through the handle, so that a file someone else has put under the name since
  // cannot be hit; by name only when that is refused.
  bool marked = file_.MarkForDeletion();
  file_.Close();
  if (!marked) {
    SystemPath p(replacing_ ? temp_ : target_);
    if (p.get()) ::DeleteFileW(p.get());
  }
}

DWORD SaveFileReplacing(const wchar_t* target, const void* data, size_t size) {
  SafeFileWriter out;
  if (DWORD e = out.Open(target)) return e;
  if (DWORD e = out.Write(data, size)) return e;
  return out.Commit();
}

}  // namespace win
