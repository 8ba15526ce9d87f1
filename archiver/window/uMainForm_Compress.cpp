// The compression pipeline on the form: a CompressRun over the rows, and the self-extractor.
#include "archiver/text/ErrorText.h"
#include "archiver/runs/SelfExtractor.h"
#include "archiver/window/uMainForm.h"

namespace archiver {

CompressEntry TfrmExtracter::ToCompressEntry(const EntryRow& row) const {
  return {row.caption, row.source, row.sizeText, row.folder};
}

void TfrmExtracter::btnDoCompressClick(win::Window*) {
  // One run at a time: a click during a run does nothing.
  if (run_ || rows_.empty()) return;
  if (FArchiveName.empty()) {
    std::wstring chosen;
    if (!seam_.AskSaveName(&chosen)) return;
    FArchiveName = chosen;
  }
  CompressSettings settings;
  settings.archivePath = FArchiveName;
  settings.makeSelfExtractor = FMakeSelfExtractor;
  settings.stubPath = seam_.ProgramFolder() + L"start.dat";
  settings.workers = workers_;
  std::vector<CompressEntry> entries;
  entries.reserve(rows_.size());
  for (const EntryRow& row : rows_) entries.push_back(ToCompressEntry(row));
  // Creates the archive: an error here is shown and no run starts.
  auto run = std::make_unique<CompressRun>(std::move(settings), std::move(entries));
  pb1.SetMaxValue(100);
  pb1.SetProgress(0);
  run->Start();
  StartRun(std::move(run));
}

void TfrmExtracter::btnMakerClick(win::Window* Sender) {
  // During a run the running archive stays what it is.
  if (run_) return;
  FMakeSelfExtractor = true;
  btnDoCompressClick(Sender);
}

void TfrmExtracter::btnCancelCompressClick(win::Window*) {
  if (CompressRun* compression = Compression()) compression->Cancel();
}

void TfrmExtracter::BuildSelfExtractor(const std::wstring& archivePath, const win::File* archive) {
  std::wstring stubPath;
  win::File stub = OpenStub(&stubPath);
  WriteSelfExtractor(stub, stubPath, archivePath, archive);
}

win::File TfrmExtracter::OpenStub(std::wstring* stubPath) {
  *stubPath = seam_.ProgramFolder() + L"start.dat";
  return OpenStubFile(*stubPath);
}

void TfrmExtracter::WriteSelfExtractor(const win::File& stub, const std::wstring& stubPath,
                                       const std::wstring& archivePath, const win::File* archive) {
  archiver::WriteSelfExtractor(stub, stubPath, archivePath, archive);
}

}  // namespace archiver
