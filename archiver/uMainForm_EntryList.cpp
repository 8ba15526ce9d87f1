// The entry list: dropped files and folders become rows, in the order they will be archived.
#include "EntryList/DroppedEntries.h"
#include "ErrorText.h"
#include "FormatByteSize.h"
#include "Messages.h"
#include "uMainForm.h"
#include "win32/FullPath.h"

namespace archiver {

void TfrmExtracter::listFileDrop(win::Window*, const WideList& DropFileList) {
  // Every path from outside is made full first: captions are then relative as the index
  // needs them, whatever form the path was given in (relative, drive-relative, with '/').
  WideList full;
  for (const std::wstring& path : DropFileList) {
    std::wstring f = win::FullPath(path);
    full.push_back(f.empty() ? path : f);
  }
  DroppedEntries dropped = GatherDroppedEntries(full);
  AddEntryRows(dropped.entries);
  // One message for the drop names every file that could not be read, and one the items whose
  // names cannot be stored.
  if (!dropped.unreadable.empty()) ShowErrorText(seam_, dropped.unreadable);
  if (dropped.leftOut > 0) {
    seam_.ShowError(ShownPath(dropped.firstLeftOut) + "\r\n" + kTextNamesLeftOutBefore +
                    std::to_string(dropped.leftOut) + kTextNamesLeftOutAfter);
  }
}

void TfrmExtracter::AddEntryRows(const std::vector<DroppedEntry>& entries) {
  ListRedrawPause pause(list.hwnd());
  for (const DroppedEntry& e : entries) {
    std::string sizeText = e.folder ? "-" : FormatByteSize(static_cast<double>(e.size));
    list.Add({e.caption, {sizeText, ShownPath(e.source), "", ""}});
    sourcePaths_.push_back(e.source);
  }
}

const std::wstring& TfrmExtracter::SourcePath(size_t row) const {
  static const std::wstring kNone;
  return row < sourcePaths_.size() ? sourcePaths_[row] : kNone;
}

}  // namespace archiver
