// The entry list: dropped files and folders become rows, in the order they will be archived.
#include "archiver/entries/DroppedEntries.h"
#include "archiver/text/ErrorText.h"
#include "archiver/text/FormatByteSize.h"
#include "archiver/text/Messages.h"
#include "archiver/window/MainWindow.h"
#include "win32/FullPath.h"

namespace archiver {

void MainWindow::OnFilesDropped(const WideList& paths) {
  // A drop during an extraction is ignored: the rows are the archive's index.
  if (Extraction()) return;
  // Every path from outside is made full first: captions are then relative as the index
  // needs them, whatever form the path was given in (relative, drive-relative, with '/').
  WideList full;
  for (const std::wstring& path : paths) {
    std::wstring f = win::FullPath(path);
    full.push_back(f.empty() ? path : f);
  }
  DroppedEntries dropped = GatherDroppedEntries(full);
  const size_t first = rows_.size();
  AddEntryRows(dropped.entries);
  // A drop during a compression adds rows that this run compresses (while it has rows left).
  CompressRun* compression = Compression();
  if (compression && rows_.size() > first) {
    std::vector<CompressEntry> added;
    for (size_t i = first; i < rows_.size(); ++i) added.push_back(ToCompressEntry(rows_[i]));
    compression->Add(std::move(added));
  }
  // One message for the drop names every file that could not be read, and one the items whose
  // names cannot be stored.
  if (!dropped.unreadable.empty()) ShowErrorText(seam_, dropped.unreadable);
  if (dropped.leftOut > 0) {
    seam_.ShowError(ShownPath(dropped.firstLeftOut) + "\r\n" + kTextNamesLeftOutBefore +
                    std::to_string(dropped.leftOut) + kTextNamesLeftOutAfter);
  }
}

void MainWindow::AddEntryRows(const std::vector<DroppedEntry>& entries) {
  ListRedrawPause pause(entryList.hwnd());
  for (const DroppedEntry& e : entries) {
    EntryRow row;
    row.caption = e.caption;
    row.source = e.source;
    row.realName = e.realName;
    row.folder = e.folder;
    row.sizeText = e.folder ? "-" : FormatByteSize(static_cast<double>(e.size));
    controls::ListItem item{e.caption, {row.sizeText, ShownPath(e.source), "", ""}};
    AddRow(std::move(row), item);
  }
}

void MainWindow::AddRow(EntryRow row, const controls::ListItem& item) {
  rows_.push_back(std::move(row));
  entryList.Add(item);
}

}  // namespace archiver
