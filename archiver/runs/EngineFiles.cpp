/*
 * Backs the engine's archive, source and scratch files with Win32 ones. Each operation returns 0
 * or a system error code, with a fallback where the system left none, so a failure is never
 * mistaken for success. A scratch file is written, rewound, then read back.
 */
#include "archiver/runs/EngineFiles.h"

#include "win32/LastError.h"
#include "win32/TemporaryFile.h"

namespace archiver {

// end_ counts from 0 and is not asked of the file, so the handle must be given an empty archive. A
// failed append leaves it unchanged.
engine::SystemCode ArchiveHandle::Append(const void* data, size_t n) {
  if (writeCheck_)
    if (DWORD e = writeCheck_(end_, n)) return e;
  if (!file_.Write(data, n)) return win::LastErrorOr(ERROR_WRITE_FAULT);
  end_ += static_cast<int64_t>(n);
  return 0;
}

engine::SystemCode ArchiveHandle::CutTo(int64_t size) {
  // SetEndOfFile cuts at the current position, hence the seek first; the next append then
  // continues from there.
  if (!file_.Seek(size) || !::SetEndOfFile(file_.handle()))
    return win::LastErrorOr(ERROR_WRITE_FAULT);
  end_ = size;
  return 0;
}

engine::SystemCode SourceHandle::ReadAt(int64_t pos, void* dst, size_t n) {
  if (readCheck_)
    if (DWORD e = readCheck_(pos, n)) return e;
  if (!file_.SharedReadAt(pos, dst, n)) return win::LastErrorOr(ERROR_READ_FAULT);
  return 0;
}

// On failure *changed is left untouched, so look at the result first.
engine::SystemCode SourceHandle::LengthChangedFrom(int64_t size, bool* changed) {
  // The file is open with others kept from writing it, so this holds but for a file system
  // that does not keep that promise.
  const int64_t now = file_.Size();
  if (now < 0) return win::LastErrorOr(ERROR_READ_FAULT);
  *changed = now != size;
  return 0;
}

std::unique_ptr<engine::ScratchFile> ScratchHandle::Make(const std::wstring& stem,
                                                        engine::SystemCode* error) {
  wchar_t path[win::kMaxPathLength + 1];
  win::File file =
      win::CreateFileBeside(stem.c_str(), L".spill", path, win::File::Lifetime::RemovedOnClose);
  if (!file.valid()) {
    *error = win::LastErrorOr(ERROR_WRITE_FAULT);
    return nullptr;
  }
  return std::unique_ptr<engine::ScratchFile>(new ScratchHandle(std::move(file)));
}

engine::SystemCode ScratchHandle::Write(const void* data, size_t n) {
  return file_.Write(data, n) ? 0 : win::LastErrorOr(ERROR_WRITE_FAULT);
}

engine::SystemCode ScratchHandle::Rewind() {
  return file_.Seek(0) ? 0 : win::LastErrorOr(ERROR_READ_FAULT);
}

engine::SystemCode ScratchHandle::Read(void* dst, size_t n) {
  return file_.Read(dst, n) ? 0 : win::LastErrorOr(ERROR_READ_FAULT);
}

}  // namespace archiver
