#include "archiver/runs/SelfExtractor.h"

#include "archiver/text/ErrorText.h"
#include "archive/Format.h"
#include "win32/LastError.h"
#include "win32/LongPath.h"
#include "win32/SafeSave.h"

namespace archiver {

namespace {

// Copies `count` bytes from the current position of `from` to `to`, in pieces, looking at
// `stop` before each; false when it stopped.
bool CopyBytes(const win::File& from, const std::wstring& fromPath, win::SafeFileWriter& to,
               const std::wstring& toPath, int64_t count, const engine::StopFlag& stop) {
  engine::CopyResult copied = engine::CopyInPieces(
      count,
      [&](void* dst, size_t n) -> engine::SystemCode {
        return from.Read(dst, n) ? 0 : win::LastErrorOr(ERROR_READ_FAULT);
      },
      [&](const void* data, size_t n) -> engine::SystemCode { return to.Write(data, n); }, stop);
  switch (copied.outcome) {
    case engine::CopyResult::Done: return true;
    case engine::CopyResult::Stopped: return false;
    case engine::CopyResult::ReadFailed: throw AppError(CannotReadText(fromPath, copied.code));
    case engine::CopyResult::WriteFailed: throw AppError(CannotWriteText(toPath, copied.code));
    case engine::CopyResult::NoMemory: throw std::bad_alloc();
  }
  return false;
}

}  // namespace

win::File OpenStubFile(const std::wstring& stubPath) {
  win::File stub = win::File::OpenRead(stubPath.c_str(), win::File::Share::All);
  if (!stub.valid()) {
    DWORD e = win::LastErrorOr(ERROR_OPEN_FAILED);
    throw AppError(CannotOpenText(stubPath, e));
  }
  return stub;
}

bool WriteSelfExtractor(const std::wstring& stubPath, const std::wstring& archivePath,
                        const win::File* archive, const engine::StopFlag& stop) {
  win::File stub = OpenStubFile(stubPath);
  return WriteSelfExtractor(stub, stubPath, archivePath, archive, stop);
}

bool WriteSelfExtractor(const win::File& stub, const std::wstring& stubPath,
                        const std::wstring& archivePath, const win::File* archive,
                        const engine::StopFlag& stop) {
  int64_t stubLength = stub.Size();
  if (stubLength < 0) {
    DWORD e = win::LastErrorOr(ERROR_READ_FAULT);
    throw AppError(CannotReadText(stubPath, e));
  }

  win::File opened;
  if (!archive) {
    opened = win::File::OpenRead(archivePath.c_str(), win::File::Share::All);
    if (!opened.valid()) {
      DWORD e = win::LastErrorOr(ERROR_OPEN_FAILED);
      throw AppError(CannotOpenText(archivePath, e));
    }
    archive = &opened;
  }
  int64_t archiveLength = archive->Size();
  if (archiveLength < 0 || !stub.Seek(0) || !archive->Seek(0)) {
    DWORD e = win::LastErrorOr(ERROR_READ_FAULT);
    throw AppError(CannotReadText(archivePath, e));
  }

  // The archive's path without its last four characters, and ".exe".
  std::wstring outPath =
      archivePath.substr(0, archivePath.size() >= 4 ? archivePath.size() - 4 : 0) + L".exe";
  // Written under a temporary name and given its own only when complete: an incomplete
  // self-extractor would not run, and none stays behind a failure or a cancel (a kill leaves
  // only the temporary file).
  win::SafeFileWriter out;
  if (DWORD e = out.Open(outPath.c_str())) throw AppError(CannotCreateText(outPath, e));
  if (!CopyBytes(stub, stubPath, out, outPath, stubLength, stop) ||
      !CopyBytes(*archive, archivePath, out, outPath, archiveLength, stop))
    return false;
  uint8_t length[kbp::kStubLengthSize];
  kbp::PutLE64(length, static_cast<uint64_t>(stubLength));
  if (DWORD e = out.Write(length, sizeof length)) throw AppError(CannotWriteText(outPath, e));
  if (DWORD e = out.Commit()) throw AppError(CannotCreateText(outPath, e));
  return true;
}

}  // namespace archiver
