// Compression from the main window: a CompressRun over the rows (and the self-extractor after it).
#include "archiver/runs/SelfExtractor.h"
#include "archiver/text/ErrorText.h"
#include "archiver/window/MainWindow.h"

namespace archiver {

CompressEntry MainWindow::ToCompressEntry(const EntryRow& row) const {
  return {row.caption, row.source, row.sizeText, row.folder, row.realName};
}

void MainWindow::OnCompressClick() {
  // One run at a time: a click during a run does nothing.
  if (run_ || rows_.empty()) return;
  if (archiveName_.empty()) {
    std::wstring chosen;
    if (!seam_.AskSaveName(&chosen)) return;
    archiveName_ = chosen;
  }
  CompressSettings settings;
  settings.archivePath = archiveName_;
  settings.makeSelfExtractor = makeSelfExtractor_;
  settings.stubPath = seam_.ProgramFolder() + kStubName;
  settings.workers = workers_;
  std::vector<CompressEntry> entries;
  entries.reserve(rows_.size());
  for (const EntryRow& row : rows_) entries.push_back(ToCompressEntry(row));
  // Creates the archive: an error here is shown and no run starts.
  StartRun(std::make_unique<CompressRun>(std::move(settings), std::move(entries)));
}

void MainWindow::OnSelfExtractorClick() {
  // During a run the running archive stays what it is.
  if (run_) return;
  makeSelfExtractor_ = true;
  OnCompressClick();
}

void MainWindow::OnCancelCompressClick() {
  if (CompressRun* compression = Compression()) compression->Cancel();
}

}  // namespace archiver
