// The compression pipeline: the entry list becomes one archive, one worker per file row, and on
// request a self-extractor.
#include <cstring>

#include "ErrorText.h"
#include "FormatByteSize.h"
#include "Messages.h"
#include "archive/Format.h"
#include "uMainForm.h"
#include "win32/Paths.h"

namespace archiver {

namespace {

std::wstring FolderPart(const std::wstring& path) {
  return path.substr(0, win::FolderPartLength(path.c_str()));
}

// Copies `count` bytes from the current position of `from` to `to`, in pieces.
void CopyBytes(const win::File& from, const std::wstring& fromPath, const win::File& to,
               const std::wstring& toPath, int64_t count) {
  constexpr size_t kPiece = 1 << 20;
  std::unique_ptr<char[]> buffer(new char[kPiece]);
  while (count > 0) {
    size_t n = count < static_cast<int64_t>(kPiece) ? static_cast<size_t>(count) : kPiece;
    if (!from.Read(buffer.get(), n)) throw AppError(CannotReadText(fromPath, ::GetLastError()));
    if (!to.Write(buffer.get(), n)) throw AppError(CannotWriteText(toPath, ::GetLastError()));
    count -= static_cast<int64_t>(n);
  }
}

}  // namespace

void TfrmExtracter::btnDoCompressClick(win::Window*) {
  if (list.Count() == 0) return;
  if (FArchiveName.empty()) {
    std::wstring chosen;
    if (!seam_.AskSaveName(&chosen)) return;
    FArchiveName = chosen;
  }
  auto archive = std::make_unique<win::File>(
      win::File::Create(FArchiveName.c_str(), win::File::Share::None));
  if (!archive->valid()) throw AppError(CannotCreateText(FArchiveName, ::GetLastError()));
  FArchiveStream = std::move(archive);
  // Every run starts with an empty index: lines of an earlier (cancelled) run describe blocks
  // of a file that has just been replaced.
  FIndexLines.reset();
  archiveEnd_ = 0;
  runFailures_ = 0;
  prefetch_.Clear(pool_);
  FCurrentIndex = 0;
  pb1.SetMaxValue(100);
  pb1.SetProgress(0);
  running_ = true;
  try {
    CompressNextItem();
  } catch (...) {
    AbortRun();
    throw;
  }
}

void TfrmExtracter::btnMakerClick(win::Window* Sender) {
  FMakeSelfExtractor = true;
  btnDoCompressClick(Sender);
}

void TfrmExtracter::btnCancelCompressClick(win::Window*) {
  if (FCompressThread) FCompressThread->Terminate();
}

void TfrmExtracter::CompressNextItem() {
  // The run goes on when the worker reports.
  if (!StartNextCompressWorker()) FinishArchive();
}

bool TfrmExtracter::StartNextCompressWorker() {
  for (;;) {
    const size_t row = FCurrentIndex;
    const std::wstring source = SourcePath(row);
    if (!source.empty() && win::IsFile(source.c_str())) {
      if (StartCompressWorker(row, source)) return true;
    } else {
      kbp::AddIndexLine(FIndexLines, {"DIRECTORY", list.Item(row).caption, "-", "0", "0", "0"});
      list.SetSubItem(row, kSubStatus, "-");
    }
    if (FCurrentIndex + 1 >= list.Count()) return false;
    ++FCurrentIndex;
  }
}

bool TfrmExtracter::StartCompressWorker(size_t row, const std::wstring& path) {
  std::unique_ptr<kbp::ByteBuffer> source = prefetch_.Take(row, path, pool_);
  try {
    if (!source) source = LoadWholeFile(path, pool_);
  } catch (const LoadError& e) {
    // The file is locked, unreadable or too large: say so and leave it out of the archive.
    std::string text = e.what();
    NoteRunFailure([this, text] { ShowErrorText(seam_, text); });
    return false;
  }
  list.SetSubItem(row, kSubStatus, kStatusCompressing);
  // Room for the whole entry block at once, so that it is never copied while it grows.
  uint64_t bound = EntryBlockBound(source->size());
  FWorkStream = pool_.Take(bound <= SIZE_MAX ? static_cast<size_t>(bound) : 0);
  finishedWorkers_.Retire(std::move(FCompressThread));
  FCompressThread = std::make_unique<TCompressThread>(ShownPath(path), std::move(source),
                                                      FWorkStream.get(),
                                                      hwnd(), runner_,
                                                      static_cast<CompressReports&>(*this));
  return true;
}

void TfrmExtracter::CompressItemDone() {
  const size_t row = FCurrentIndex;
  std::unique_ptr<kbp::ByteBuffer> block = std::move(FWorkStream);
  const int64_t offset = archiveEnd_;
  const int64_t stored = static_cast<int64_t>(block->size());
  archiveEnd_ += stored;
  const std::string ratio = FormatRatio(FCompressThread->FRatio);
  kbp::AddIndexLine(FIndexLines,
                    {"FILE", list.Item(row).caption, std::to_string(offset),
                     std::to_string(FCompressThread->FTotalSize), std::to_string(stored), ratio});
  // The block is appended and the row shown as done after the next row's worker has started
  // (see WorkerThread.h), or at once when this was the last row.
  auto finishRow = [this, row, ratio](const kbp::ByteBuffer& b) {
    WriteArchive(b.data(), b.size());
    list.SetSubItem(row, kSubSize,
                    list.Item(row).SubItem(kSubSize) + " / " + FormatByteSize(double(b.size())));
    list.SetSubItem(row, kSubStatus, kStatusCompressed + ratio);
    if (running_) PrefetchNextFile();
  };
  pb1.SetProgress(100);

  // Rows dropped during the run count too.
  if (FCurrentIndex + 1 < list.Count()) {
    ++FCurrentIndex;
    if (StartNextCompressWorker()) {
      DeferAfterReport(std::move(block), finishRow);
      return;
    }
  }
  finishRow(*block);
  pool_.Give(std::move(block));
  FinishArchive();
}

void TfrmExtracter::PrefetchNextFile() {
  // Folder rows in between are passed over; a few at most are looked at.
  constexpr size_t kLookAhead = 8;
  for (size_t row = FCurrentIndex + 1; row < list.Count() && row <= FCurrentIndex + kLookAhead;
       ++row) {
    const std::wstring& source = SourcePath(row);
    if (prefetch_.Holds(row)) return;
    if (!source.empty() && win::IsFile(source.c_str())) {
      prefetch_.Load(row, source, pool_);
      return;
    }
  }
}

void TfrmExtracter::CompressCancelled() {
  std::string text = kTextCancelled + std::to_string(FWorkStream ? FWorkStream->size() : 0);
  running_ = false;
  seam_.ShowMessage(text);
  pool_.Give(std::move(FWorkStream));
  prefetch_.Clear(pool_);
  // The archive stays as it is: the blocks of the rows done before, no index, no trailer.
  FArchiveStream.reset();
}

void TfrmExtracter::CompressFailed() {
  throw AppError(FCompressThread->FError);
}

void TfrmExtracter::WriteArchive(const void* data, size_t size) {
  if (!FArchiveStream->Write(data, size))
    throw AppError(CannotWriteText(FArchiveName, ::GetLastError()));
}

void TfrmExtracter::FinishArchive() {
  prefetch_.Clear(pool_);
  std::string text = FIndexLines ? kbp::IndexText(*FIndexLines) : std::string();
  kbp::ByteBuffer block;
  if (kbp::Error e = kbp::CompressString(text.data(), text.size(), &block); e != kbp::Error::None)
    throw AppError(CoreErrorText(e, FArchiveName));
  uint8_t trailer[kbp::kTrailerSize];
  kbp::PutLE64(trailer, block.size());
  std::memcpy(trailer + 8, kbp::kEndMarker, sizeof kbp::kEndMarker);
  WriteArchive(block.data(), block.size());
  WriteArchive(trailer, sizeof trailer);

  if (FMakeSelfExtractor) BuildSelfExtractor(FArchiveName, FArchiveStream.get());
  FArchiveStream.reset();
  if (FMakeSelfExtractor) {
    // Only now, with the self-extractor complete, does the archive go.
    FMakeSelfExtractor = false;
    win::SystemPath archive(FArchiveName.c_str());
    if (archive.get()) ::DeleteFileW(archive.get());
  }
  running_ = false;

  seam_.ShowMessage(FinalText(kTextCompressDone, kTextNotCompressedCount));
  std::wstring folder = FolderPart(FArchiveName);
  seam_.StartExplorer(folder, folder);
  seam_.CloseWindow(hwnd());
}

void TfrmExtracter::BuildSelfExtractor(const std::wstring& archivePath, const win::File* archive) {
  std::wstring stubPath;
  win::File stub = OpenStub(&stubPath);
  WriteSelfExtractor(stub, stubPath, archivePath, archive);
}

win::File TfrmExtracter::OpenStub(std::wstring* stubPath) {
  *stubPath = seam_.ProgramFolder() + L"start.dat";
  win::File stub = win::File::OpenRead(stubPath->c_str(), win::File::Share::All);
  if (!stub.valid()) throw AppError(CannotOpenText(*stubPath, ::GetLastError()));
  return stub;
}

void TfrmExtracter::WriteSelfExtractor(const win::File& stub, const std::wstring& stubPath,
                                       const std::wstring& archivePath, const win::File* archive) {
  int64_t stubLength = stub.Size();
  if (stubLength < 0) throw AppError(CannotReadText(stubPath, ::GetLastError()));

  win::File opened;
  if (!archive) {
    opened = win::File::OpenRead(archivePath.c_str(), win::File::Share::All);
    if (!opened.valid()) throw AppError(CannotOpenText(archivePath, ::GetLastError()));
    archive = &opened;
  }
  int64_t archiveLength = archive->Size();
  if (archiveLength < 0 || !stub.Seek(0) || !archive->Seek(0))
    throw AppError(CannotReadText(archivePath, ::GetLastError()));

  // The archive's path without its last four characters, and ".exe".
  std::wstring outPath =
      archivePath.substr(0, archivePath.size() >= 4 ? archivePath.size() - 4 : 0) + L".exe";
  win::File out = win::File::Create(outPath.c_str());
  if (!out.valid()) throw AppError(CannotCreateText(outPath, ::GetLastError()));
  try {
    CopyBytes(stub, stubPath, out, outPath, stubLength);
    CopyBytes(*archive, archivePath, out, outPath, archiveLength);
    uint8_t length[kbp::kStubLengthSize];
    kbp::PutLE64(length, static_cast<uint64_t>(stubLength));
    if (!out.Write(length, sizeof length))
      throw AppError(CannotWriteText(outPath, ::GetLastError()));
  } catch (...) {
    // An incomplete self-extractor would not run: it does not stay.
    out.Close();
    win::SystemPath partial(outPath.c_str());
    if (partial.get()) ::DeleteFileW(partial.get());
    throw;
  }
}

}  // namespace archiver
