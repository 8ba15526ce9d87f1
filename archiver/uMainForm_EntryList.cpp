// The entry list: dropped files and folders become rows, in the order they will be archived.
#include "ErrorText.h"
#include "FormatByteSize.h"
#include "uMainForm.h"
#include "win32/Paths.h"
#include "win32/Text.h"

namespace archiver {

namespace {

const char kThumbnailCache[] = "Thumbs.db";

}  // namespace

void TfrmExtracter::listFileDrop(win::Window*, const StringList& DropFileList) {
  // A drop during an extraction is ignored: its rows are the archive's index.
  if (extract_) return;
  std::string failures;
  firstNewRow_ = rows_.size();
  AddDroppedPaths(DropFileList, &failures);
  // A drop during a compression adds rows that this run compresses.
  if (compress_ && rows_.size() > firstNewRow_) {
    std::vector<CompressEntry> added;
    for (size_t i = firstNewRow_; i < rows_.size(); ++i) added.push_back(ToCompressEntry(rows_[i]));
    compress_->Add(std::move(added));
  }
  // One message for the drop names every file that was left out.
  if (!failures.empty()) ShowErrorText(seam_, failures);
}

void TfrmExtracter::AddDroppedPaths(const StringList& paths, std::string* failures) {
  ListRedrawPause pause(list.hwnd());
  for (const std::string& P : paths) {
    if (NamePart(P) == kThumbnailCache) continue;
    bool folder = !win::IsFile(P.c_str()) && win::IsFolder(P.c_str());
    // Captions are relative to the folder that holds the dropped item.
    size_t baseLength = win::FolderPartLength(P.c_str());
    if (!folder) {
      AddDroppedRow(P, baseLength, failures);
      continue;
    }
    StringList found;
    FindAllFiles(found, P, "*", true);
    for (const std::string& C : found) {
      if (NamePart(C) == kThumbnailCache) continue;
      AddDroppedRow(C, baseLength, failures);
    }
  }
}

void TfrmExtracter::AddDroppedRow(const std::string& path, size_t baseLength,
                                  std::string* failures) {
  std::string sizeText = "-";
  if (win::IsFile(path.c_str())) {
    win::File file = win::File::OpenRead(path.c_str(), win::File::Share::All);
    int64_t size = file.valid() ? file.Size() : -1;
    if (size < 0) {
      // A file whose size cannot be read is left out of the list.
      if (!failures->empty()) *failures += "\r\n";
      *failures += WithFullStop(CannotOpenText(path, ::GetLastError()));
      return;
    }
    sizeText = FormatByteSize(static_cast<double>(size));
  }
  std::string caption = baseLength <= path.size() ? path.substr(baseLength) : std::string();
  EntryRow row;
  row.caption = caption;
  row.source = win::WideOrMarked(path);
  row.sizeText = sizeText;
  AddRow(std::move(row), {caption, {sizeText, path, "", ""}});
}

void TfrmExtracter::AddRow(EntryRow row, const controls::ListItem& item) {
  rows_.push_back(std::move(row));
  list.Add(item);
}

}  // namespace archiver
