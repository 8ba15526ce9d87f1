#include "archiver/runs/SelfExtractor.h"

#include <memory>

#include "archiver/text/ErrorText.h"
#include "archive/Format.h"
#include "win32/LongPath.h"
#include "win32/SafeSave.h"
#include "win32/Text.h"

namespace archiver {

namespace {

// Copies `count` bytes from the current position of `from` to `to`, in pieces.
void CopyBytes(const win::File& from, const std::wstring& fromPath, win::SafeFileWriter& to,
               const std::wstring& toPath, int64_t count) {
  constexpr size_t kPiece = 1 << 20;
  std::unique_ptr<char[]> buffer(new char[kPiece]);
  while (count > 0) {
    size_t n = count < static_cast<int64_t>(kPiece) ? static_cast<size_t>(count) : kPiece;
    if (!from.Read(buffer.get(), n)) throw AppError(CannotReadText(ShownPath(fromPath), ::GetLastError()));
    if (DWORD e = to.Write(buffer.get(), n)) throw AppError(CannotWriteText(ShownPath(toPath), e));
    count -= static_cast<int64_t>(n);
  }
}

}  // namespace

std::wstring SelfExtractorPath(const std::wstring& archivePath) {
  // The cut stays within the name: a short name must not reach into the folder's, which would
  // put the program one folder up and replace whatever has that name there.
  const size_t nameStart = archivePath.find_last_of(L"\\/") + 1;  // 0 without a folder
  const size_t nameLength = archivePath.size() - nameStart;
  return archivePath.substr(0, nameStart + (nameLength > 4 ? nameLength - 4 : 0)) + L".exe";
}

win::File OpenStubFile(const std::wstring& stubPath) {
  win::File stub = win::File::OpenRead(stubPath.c_str(), win::File::Share::All);
  if (!stub.valid()) throw AppError(CannotOpenText(ShownPath(stubPath), ::GetLastError()));
  return stub;
}

void WriteSelfExtractor(const std::wstring& stubPath, const std::wstring& archivePath,
                        const win::File* archive) {
  win::File stub = OpenStubFile(stubPath);
  WriteSelfExtractor(stub, stubPath, archivePath, archive);
}

void WriteSelfExtractor(const win::File& stub, const std::wstring& stubPath,
                        const std::wstring& archivePath, const win::File* archive) {
  int64_t stubLength = stub.Size();
  if (stubLength < 0) throw AppError(CannotReadText(ShownPath(stubPath), ::GetLastError()));

  win::File opened;
  if (!archive) {
    opened = win::File::OpenRead(archivePath.c_str(), win::File::Share::All);
    if (!opened.valid()) throw AppError(CannotOpenText(ShownPath(archivePath), ::GetLastError()));
    archive = &opened;
  }
  int64_t archiveLength = archive->Size();
  if (archiveLength < 0 || !stub.Seek(0) || !archive->Seek(0))
    throw AppError(CannotReadText(ShownPath(archivePath), ::GetLastError()));

  const std::wstring outPath = SelfExtractorPath(archivePath);
  // Written under a temporary name and given its own only when complete: an incomplete
  // self-extractor would not run, and none stays behind a failure (a kill leaves only the
  // temporary file).
  win::SafeFileWriter out;
  if (DWORD e = out.Open(outPath.c_str())) throw AppError(CannotCreateText(ShownPath(outPath), e));
  CopyBytes(stub, stubPath, out, outPath, stubLength);
  CopyBytes(*archive, archivePath, out, outPath, archiveLength);
  uint8_t length[kbp::kStubLengthSize];
  kbp::PutLE64(length, static_cast<uint64_t>(stubLength));
  if (DWORD e = out.Write(length, sizeof length))
    throw AppError(CannotWriteText(ShownPath(outPath), e));
  if (DWORD e = out.Commit()) throw AppError(CannotCreateText(ShownPath(outPath), e));
}

}  // namespace archiver
