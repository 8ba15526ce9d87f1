#include "SafeSave.h"

#include "FileStamp.h"

#include <cwchar>

#include "Handle.h"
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

// Whether another handle keeps `path` from being replaced. Putting a file in its place deletes
// it, and an open handle that does not share deletion stops that: asking for delete access
// then gives a sharing violation.
bool IsHeldByAnother(const wchar_t* path) {
  SystemPath p(path);
  if (!p.get()) return false;
  FileHandle probe(::CreateFileW(p.get(), DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return !probe.valid() && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

DWORD SafeFileWriter::Open(const wchar_t* target, const ReservedNames& reserved) {
  Abandon();
  size_t n = std::wcslen(target);
  if (n > kMaxPathLength) return ERROR_FILENAME_EXCED_RANGE;
  std::wmemcpy(target_, target, n + 1);
  setAttributes_ = false;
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
  // A name not taken yet is taken as it is; only a taken one is looked at, and replaced unless
  // it is read-only or a folder.
  if (!file_.Rename(target_, false)) {
    if (IsReadOnlyOrFolder(target_)) {
      error = ERROR_ACCESS_DENIED;
    } else if (!file_.Rename(target_, true)) {
      error = LastErrorOr(ERROR_WRITE_FAULT);
      // A target held open by another program refuses the rename as "access denied", which
      // tells the user nothing he can act on; that it is in use does.
      if (error == ERROR_ACCESS_DENIED && IsHeldByAnother(target_))
        error = ERROR_SHARING_VIOLATION;
    }
  }
  if (error) {
    Abandon();
    return error;
  }
  // The file keeps its name whether or not its attributes can be set.
  if (setAttributes_) SetKeptAttributes(file_.handle(), attributes_);
  file_.Close();
  return 0;
}

void SafeFileWriter::SetAttributesAtCommit(uint32_t attributes) {
  setAttributes_ = true;
  attributes_ = attributes;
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
