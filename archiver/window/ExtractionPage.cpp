// Listing an archive and the extraction on the main window: the index becomes the rows, and an
// ExtractRun writes them below the extraction folder.
#include "archiver/text/ErrorText.h"
#include "archiver/text/FormatByteSize.h"
#include "archiver/text/Messages.h"
#include "archive/IndexReader.h"
#include "archiver/window/MainWindow.h"
#include "win32/FullPath.h"
#include "win32/FullPath.h"
#include "win32/Paths.h"
#include "win32/Text.h"

namespace archiver {

namespace {

std::string ToString(kbp::Span s) { return std::string(s.data, s.size); }

// The toolkit's error texts for a missing field and a number that is not one.
std::string ListIndexError(size_t index) {
  return "List index out of bounds (" + std::to_string(index) + ")";
}
std::string NotAnIntegerError(const std::string& text) {
  return "'" + text + "' is not a valid integer value";
}

std::string NotAnArchiveText(const std::wstring& path, const std::string& why) {
  return "\"" + ShownPath(path) + "\" is not a valid archive: " + why;
}

bool AllDigits(kbp::Span s) {
  if (s.size == 0) return false;
  for (size_t i = 0; i < s.size; ++i)
    if (s.data[i] < '0' || s.data[i] > '9') return false;
  return true;
}

// The text of the verdict on a line that both programs refuse.
std::string RefusedLineText(kbp::Error e, const kbp::IndexFields& f, const std::wstring& archive) {
  if (e == kbp::Error::MissingField) return ListIndexError(f.count);
  if (e == kbp::Error::BadNumber) {
    for (size_t i = 2; i <= 4 && i < f.count; ++i)
      if (!AllDigits(f.field[i])) return NotAnIntegerError(ToString(f.field[i]));
  }
  return NotAnArchiveText(archive, kbp::Describe(e));
}

}  // namespace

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
  ListArchive();
  listed_ = true;
  OnExtractClick();
}

void MainWindow::ListArchive() {
  // The index is read here, within the bound both programs keep; the entries are read by the
  // run's workers, each through a handle of its own. The file is closed when this returns.
  win::File archive = win::File::OpenRead(archiveName_.c_str(), win::File::Share::All);
  if (!archive.valid()) throw AppError(CannotOpenText(archiveName_, ::GetLastError()));
  win::FileSource src(archive);
  kbp::IndexLocation where;
  if (kbp::Error e = kbp::LocateIndex(src, kbp::Layout::Plain, &where); e != kbp::Error::None)
    throw AppError(NotAnArchiveText(archiveName_, kbp::Describe(e)));
  kbp::ByteBuffer text;
  if (kbp::Error e = kbp::ReadIndexText(src, where, &text); e != kbp::Error::None)
    throw AppError(NotAnArchiveText(archiveName_, kbp::Describe(e)));
  where_ = where;

  ListRedrawPause pause(entryList.hwnd());
  kbp::LineReader lines(text);
  kbp::Span line;
  while (lines.Next(&line)) {
    kbp::IndexFields f = kbp::SplitIndexLine(line);
    kbp::IndexEntry entry;
    kbp::Error verdict = kbp::ParseIndexLine(line, &entry);
    EntryRow row;
    controls::ListItem item;
    row.caption = f.count > 1 ? ToString(f.field[1]) : std::string();
    item.caption = row.caption;
    if (verdict != kbp::Error::None) {
      // The line is refused by both programs: its row stays as far as it got, and the
      // analysis stops there.
      AddRow(std::move(row), item);
      throw AppError(RefusedLineText(verdict, f, archiveName_));
    }
    row.listed = true;
    row.entry.caption = row.caption;
    row.entry.folder = entry.kind == kbp::EntryKind::Folder;
    row.entry.offset = entry.offset;
    row.entry.size = entry.size;
    row.entry.stored = entry.stored;
    row.sizeText = row.entry.folder ? "-" : FormatByteSize(static_cast<double>(entry.size));
    item.subItems = {row.sizeText, "", "", ToString(f.field[2]), ToString(f.field[4])};
    AddRow(std::move(row), item);
  }
  // Every file's block is checked against the file before anything is extracted.
  for (const EntryRow& row : rows_) {
    if (row.entry.folder) continue;
    int64_t pos = 0;
    if (kbp::LocateEntryBlock(where_, row.entry.offset, row.entry.stored, &pos) != kbp::Error::None)
      throw AppError(NotAnArchiveText(
          archiveName_, "the block of \"" + row.caption + "\" lies outside the file"));
  }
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
  auto run = std::make_unique<ExtractRun>(std::move(settings), std::move(entries));
  gauge.SetMaxValue(100);
  gauge.SetProgress(0);
  run->Start();
  StartRun(std::move(run));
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
