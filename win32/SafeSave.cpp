#include "SafeSave.h"

#include "FileStamp.h"

#include <cwchar>

#include "Paths.h"
#include "TemporaryFile.h"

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

}  // namespace

DWORD SafeFileWriter::Open(const wchar_t* target, const ReservedNames& reserved) {
  Abandon();
  size_t n = std::wcslen(target);
  if (n > kMaxPathLength) return ERROR_FILENAME_EXCED_RANGE;
  std::wmemcpy(target_, target, n + 1);
  if (IsReadOnlyOrFolder(target_)) return ERROR_ACCESS_DENIED;
  file_ = CreateFileBeside(target_, kPartSuffix, temp_, File::Lifetime::Kept, reserved);
  return file_.valid() ? 0 : LastErrorOr(ERROR_WRITE_FAULT);
}

DWORD SafeFileWriter::Write(const void* data, size_t size) {
  if (!file_.valid()) return ERROR_INVALID_HANDLE;
  return file_.Write(data, size) ? 0 : LastErrorOr(ERROR_WRITE_FAULT);
}

DWORD SafeFileWriter::Commit() {
  if (!file_.valid()) return ERROR_INVALID_HANDLE;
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
    SystemPath p(temp_);
    if (p.get()) ::DeleteFileW(p.get());
  }
}

DWORD SaveFileReplacing(const wchar_t* target, const void* data, size_t size) {
  SafeFileWriter out;
  if (DWORD e = out.Open(target)) return e;
  if (DWORD e = out.Write(data, size)) return e;
  return out.Commit();
}

DWORD SafeFileWriter::SetTime(uint64_t time) {
  return file_.valid() ? win::SetTime(file_.handle(), time) : ERROR_INVALID_HANDLE;
}

}  // namespace win
