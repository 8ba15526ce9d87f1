// Listing an archive and the extraction on the main window: the index becomes the rows, and an
// ExtractRun writes them below the extraction folder.
#include "archiver/entries/ArchiveListing.h"
#include "archiver/text/ErrorText.h"
#include "archiver/text/FormatByteSize.h"
#include "archiver/text/Messages.h"
#include "archiver/window/MainWindow.h"
#include "win32/Paths.h"

namespace archiver {

// ---- Listing ----

void MainWindow::OnAnalyseClick() {
  // A second analysis while a run is in progress does nothing.
  if (run_) return;
  entryList.Clear();
  rows_.clear();
  listed_ = false;
  if (archiveName_.empty()) {
    std::wstring chosen;
    if (!seam_.AskOpenName(&chosen)) return;
    archiveName_ = chosen;
  }
  if (extractFolder_.empty())
    extractFolder_ = archiveName_.substr(0, win::FolderPartLength(archiveName_.c_str()));
  ShowListing();
  listed_ = true;
  OnExtractClick();
}

void MainWindow::ShowListing() {
  ArchiveListing listing = ListArchive(archiveName_);
  where_ = listing.where;
  {
    ListRedrawPause pause(entryList.hwnd());
    for (const ListedLine& line : listing.lines) {
      EntryRow row;
      controls::ListItem item;
      row.caption = line.caption;
      item.caption = row.caption;
      if (line.sound) {
        row.listed = true;
        row.entry = ExtractEntryOf(line);
        row.sizeText = line.folder ? "-" : FormatByteSize(static_cast<double>(line.size));
        item.subItems = {row.sizeText, "", "", line.offsetText, line.storedText};
      }
      AddRow(std::move(row), item);
    }
  }
  if (!listing.refusal.empty()) throw AppError(listing.refusal);
  // A damaged extension block is a warning: the entries are extracted all the same, under
  // their index names, without their times and attributes.
  if (listing.extensionDamaged)
    seam_.ShowError(ShownPath(archiveName_) + "\r\n" + kTextExtensionDamaged);
}

// ---- Extraction ----

std::wstring MainWindow::ExtractFolder() const { return extractFolder_; }

void MainWindow::StartExtraction(std::vector<ExtractEntry> entries, size_t firstRow,
                                 bool single) {
  ExtractSettings settings;
  settings.archivePath = archiveName_;
  settings.extractFolder = ExtractFolder();
  settings.where = where_;
  settings.workers = workers_;
  settings.single = single;
  settings.firstRow = firstRow;
  StartRun(std::make_unique<ExtractRun>(std::move(settings), std::move(entries)));
}

void MainWindow::OnExtractClick() {
  // Only right after an analysis, and never during a run.
  if (run_ || !listed_) return;
  std::vector<ExtractEntry> entries;
  entries.reserve(rows_.size());
  for (const EntryRow& row : rows_) entries.push_back(row.entry);
  StartExtraction(std::move(entries), 0, false);
}

void MainWindow::OnCancelExtractClick() {
  if (ExtractRun* extraction = Extraction()) extraction->Cancel();
}

void MainWindow::OnRowDoubleClick() {
  int selected = entryList.Selected();
  if (run_ || selected < 0 || archiveName_.empty()) return;
  size_t row = static_cast<size_t>(selected);
  // Only rows listed from an archive carry a block.
  if (row >= rows_.size() || !rows_[row].listed) return;
  StartExtraction({rows_[row].entry}, row, true);
}

}  // namespace archiver
