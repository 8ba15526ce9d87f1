// Listing an archive and the extraction pipeline: the index becomes the entry list, and every
// row is extracted below the extraction folder, one worker per file row.
#include "ErrorText.h"
#include "FormatByteSize.h"
#include "Messages.h"
#include "archive/EntryCodec.h"
#include "archive/EntryPath.h"
#include "uMainForm.h"
#include "win32/FullPath.h"
#include "win32/Paths.h"
#include "win32/SafeSave.h"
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

int64_t ParseInteger(const std::string& text) {
  int64_t value = 0;
  if (kbp::ParseDecimal64(kbp::Span(text.data(), text.size()), &value) != kbp::Error::None)
    throw AppError(NotAnIntegerError(text));
  return value;
}

std::string NotAnArchiveText(const std::wstring& path, const std::string& why) {
  return "\"" + ShownPath(path) + "\" is not a valid archive: " + why;
}

}  // namespace

// ---- Listing ----

void TfrmExtracter::btn1Click(win::Window*) {
  // A second analysis while one runs would pull the list and the streams from under its worker.
  if (running_) return;
  list.Clear();
  sourcePaths_.clear();
  sizeHints_.clear();
  if (FArchiveName.empty()) {
    std::wstring chosen;
    if (!seam_.AskOpenName(&chosen)) return;
    FArchiveName = chosen;
  }
  // The archive's path is full (made so where it came in), so the entries land beside it.
  if (FExtractDir.empty()) {
    FExtractDir = win::WithTrailingBackslash(
        FArchiveName.substr(0, win::FolderPartLength(FArchiveName.c_str())));
  }

  OpenArchiveForReading();
  try {
    kbp::ByteBuffer text;
    win::FileSource src(*FArchiveStream);
    if (kbp::Error e = kbp::ReadIndexText(src, where_, &text); e != kbp::Error::None)
      throw AppError(NotAnArchiveText(FArchiveName, kbp::Describe(e)));
    ListIndex(text);
    CheckBlocks();
  } catch (...) {
    FArchiveStream.reset();
    throw;
  }
  btnDoDecompressClick(&btnDoDecompress);
}

void TfrmExtracter::OpenArchiveForReading() {
  auto archive = std::make_unique<win::File>(
      win::File::OpenRead(FArchiveName.c_str(), win::File::Share::All));
  if (!archive->valid()) throw AppError(CannotOpenText(FArchiveName, ::GetLastError()));
  // The trailer and the index block's length are checked against the file before the block
  // is read.
  win::FileSource src(*archive);
  kbp::IndexLocation where;
  if (kbp::Error e = kbp::LocateIndex(src, kbp::Layout::Plain, &where); e != kbp::Error::None)
    throw AppError(NotAnArchiveText(FArchiveName, kbp::Describe(e)));
  where_ = where;
  blockCache_.Forget();
  FArchiveStream = std::move(archive);
}

void TfrmExtracter::ListIndex(const kbp::ByteBuffer& text) {
  ListRedrawPause pause(list.hwnd());
  kbp::LineReader lines(text);
  kbp::Span line;
  while (lines.Next(&line)) {
    kbp::IndexFields f = kbp::SplitIndexLine(line);
    // The fields are taken in this order: path, offset, size, stored size. A line that ends
    // early, or whose size is no number, still leaves its row, filled as far as it got.
    controls::ListItem item;
    int64_t size = 0;
    std::string failure;
    auto field = [&](size_t i) {
      if (i >= f.count) throw AppError(ListIndexError(i));
      return ToString(f.field[i]);
    };
    try {
      item.caption = field(1);
      std::string offset = field(2);
      if (offset != "-") size = ParseInteger(field(3));
      item.subItems = {offset == "-" ? "-" : FormatByteSize(static_cast<double>(size)), "", "",
                       offset};
      item.subItems.push_back(field(4));
    } catch (const AppError& e) {
      failure = e.what();
    }
    list.Add(std::move(item));
    if (!failure.empty()) throw AppError(failure);
    sizeHints_.push_back(size);
  }
}

void TfrmExtracter::CheckBlocks() {
  for (size_t row = 0; row < list.Count(); ++row) {
    const controls::ListItem& item = list.Item(row);
    if (item.SubItem(kSubSize) == "-") continue;
    int64_t offset = ParseInteger(item.SubItem(kSubOffset));
    int64_t stored = ParseInteger(item.SubItem(kSubStored));
    int64_t body = where_.fileSize - where_.base;
    if (offset < 0 || stored < 0 || offset > body || stored > body - offset)
      throw AppError(NotAnArchiveText(
          FArchiveName, "the block of \"" + item.caption + "\" lies outside the file"));
  }
}

// ---- Extraction ----

void TfrmExtracter::btnDoDecompressClick(win::Window*) {
  if (running_ || !FArchiveStream) return;
  FCurrentIndex = 0;
  runFailures_ = 0;
  pb1.SetMaxValue(100);
  running_ = true;
  singleEntry_ = false;
  try {
    // An index without lines ends the run at once, as after its last row.
    if (list.Count() == 0) {
      FinishExtraction();
    } else {
      DecompressNextItem();
    }
  } catch (...) {
    AbortRun();
    throw;
  }
}

void TfrmExtracter::btnCancelDecompressClick(win::Window*) {
  if (!FDecompressThread) return;
  FDecompressThread->Terminate();
  FArchiveStream.reset();
}

void TfrmExtracter::listDblClick(win::Window*) {
  int selected = list.Selected();
  if (running_ || selected < 0) return;
  size_t row = static_cast<size_t>(selected);
  // Only rows listed from an archive carry a block offset and a stored size.
  if (list.Item(row).subItems.size() <= kSubStored || FArchiveName.empty()) return;
  if (!FArchiveStream) OpenArchiveForReading();
  FCurrentIndex = row;
  runFailures_ = 0;
  pb1.SetMaxValue(100);
  running_ = true;
  singleEntry_ = true;
  try {
    CheckBlocks();
    DecompressNextItem();
  } catch (...) {
    AbortRun();
    throw;
  }
}

bool TfrmExtracter::TargetPath(size_t row, std::wstring* target) const {
  const std::string& caption = list.Item(row).caption;
  // Nothing is read or created for a path that would leave the extraction folder, name a
  // device, or that is not valid code page 949 text.
  std::wstring name;
  if (!win::FromCp949(caption, &name) ||
      kbp::CheckEntryPath(name.data(), name.size()) != kbp::PathProblem::None)
    return false;
  *target = FExtractDir + name;  // FExtractDir ends with its one backslash
  return target->size() <= win::kMaxPathLength;
}

std::string TfrmExtracter::ShownTarget(size_t row) const {
  return ShownPath(FExtractDir) + list.Item(row).caption;
}

void TfrmExtracter::ReportFolderNotCreated(const std::string& path) {
  NoteRunFailure([this, path] { seam_.ShowMessage(path + "\r\n" + kTextFolderNotCreated); });
}

void TfrmExtracter::NoteRunFailure(const std::function<void()>& showBox) {
  // A hostile archive may hold thousands of refused entries: a few boxes say what kind of
  // trouble there is, the final box says how much.
  if (++runFailures_ <= kShownFailures) showBox();
}

std::string TfrmExtracter::FinalText(const char* done, const char* countLine) const {
  std::string text = done;
  if (runFailures_ > 0) text += "\r\n" + (countLine + std::to_string(runFailures_)) + kTextCountUnit;
  return text;
}

void TfrmExtracter::DecompressNextItem() {
  // The run goes on when the worker reports.
  if (!StartNextDecompressWorker()) FinishExtraction();
}

bool TfrmExtracter::StartNextDecompressWorker() {
  for (;;) {
    pb1.SetProgress(0);
    const size_t row = FCurrentIndex;
    if (list.Item(row).SubItem(kSubSize) != "-") {
      if (StartDecompressWorker(row)) return true;
    } else {
      ExtractFolderRow(row);
    }
    if (singleEntry_ || FCurrentIndex + 1 >= list.Count()) return false;
    ++FCurrentIndex;
  }
}

bool TfrmExtracter::StartDecompressWorker(size_t row) {
  const controls::ListItem& item = list.Item(row);
  std::wstring target;
  if (!TargetPath(row, &target)) {
    ReportFolderNotCreated(ShownTarget(row));
    return false;
  }
  int64_t offset = ParseInteger(item.SubItem(kSubOffset));
  int64_t stored = ParseInteger(item.SubItem(kSubStored));
  auto block = pool_.Take(stored > 0 && static_cast<uint64_t>(stored) <= SIZE_MAX
                             ? static_cast<size_t>(stored) : 0);
  win::FileSource file(*FArchiveStream);
  kbp::ReadAheadSource src(file, blockCache_);
  if (kbp::Error e = kbp::ReadEntryBlock(src, where_, offset, stored, block.get());
      e != kbp::Error::None) {
    throw AppError(e == kbp::Error::Io ? CannotReadText(FArchiveName, ::GetLastError())
                                       : CoreErrorText(e, item.caption));
  }
  // The index's uncompressed size sizes the output once, so that it is not copied as it grows
  // (within what the block can inflate to: the index may lie).
  int64_t hint = row < sizeHints_.size() ? sizeHints_[row] : 0;
  int64_t room = kbp::FirstOutputSize(block->size(), hint);
  FWorkStream = pool_.Take(static_cast<uint64_t>(room) <= SIZE_MAX ? static_cast<size_t>(room) : 0);
  finishedWorkers_.Retire(std::move(FDecompressThread));
  FDecompressThread = std::make_unique<TDecompressThread>(
      std::move(block), FWorkStream.get(), item.caption, hint, hwnd(), runner_,
      static_cast<DecompressReports&>(*this));
  return true;
}

void TfrmExtracter::ExtractFolderRow(size_t row) {
  std::wstring path;
  if (!TargetPath(row, &path) ||
      (!win::IsFolder(path.c_str()) && !win::ForceDirectories(path.c_str())))
    ReportFolderNotCreated(ShownTarget(row));
}

void TfrmExtracter::DecompressItemDone() {
  const size_t row = FCurrentIndex;
  std::unique_ptr<kbp::ByteBuffer> entry = std::move(FWorkStream);
  pb1.SetProgress(100);
  // The entry's folder is made now, so that a message about it comes in row order.
  const bool folderReady = MakeEntryFolder(row);
  auto writeEntry = [this, row, folderReady](const kbp::ByteBuffer& bytes) {
    if (folderReady) WriteEntry(row, bytes);
  };

  // The next row's worker starts first; this entry is written while it runs (see
  // WorkerThread.h). A cancel that came after this worker had finished closed the archive:
  // this entry is still written, and no further one starts.
  if (FArchiveStream && !singleEntry_ && FCurrentIndex + 1 < list.Count()) {
    ++FCurrentIndex;
    bool started = false;
    try {
      started = StartNextDecompressWorker();
    } catch (...) {
      writeEntry(*entry);  // finished before the failure
      pool_.Give(std::move(entry));
      throw;
    }
    if (started) {
      DeferAfterReport(std::move(entry), writeEntry);
      return;
    }
  }
  writeEntry(*entry);
  pool_.Give(std::move(entry));
  if (FArchiveStream) {
    FinishExtraction();
  } else {
    running_ = false;
    singleEntry_ = false;
  }
}

bool TfrmExtracter::MakeEntryFolder(size_t row) {
  std::wstring target;
  if (!TargetPath(row, &target)) return false;  // refused when its worker was to start
  std::wstring folder = target.substr(0, win::FolderPartLength(target.c_str()));
  if (win::IsFolder(folder.c_str()) || win::ForceDirectories(folder.c_str())) return true;
  std::string shown = ShownTarget(row);
  ReportFolderNotCreated(shown.substr(0, shown.size() - (target.size() - folder.size())));
  return false;
}

void TfrmExtracter::WriteEntry(size_t row, const kbp::ByteBuffer& bytes) {
  std::wstring target;
  if (!TargetPath(row, &target)) return;
  // A failed write leaves no half-written file and keeps the one that was there.
  if (DWORD error = win::SaveFileReplacing(target.c_str(), bytes.data(), bytes.size())) {
    std::string text = CannotCreateText(target, error);
    NoteRunFailure([this, text] { ShowRunMessage(text); });
  }
}

void TfrmExtracter::DecompressCancelled() {
  std::string text = kTextCancelled + std::to_string(FWorkStream ? FWorkStream->size() : 0);
  running_ = false;
  singleEntry_ = false;
  seam_.ShowMessage(text);
  pool_.Give(std::move(FWorkStream));
  FArchiveStream.reset();
}

void TfrmExtracter::DecompressFailed() { throw AppError(FDecompressThread->FError); }

void TfrmExtracter::FinishExtraction() {
  FArchiveStream.reset();
  running_ = false;
  if (singleEntry_) {
    // One double-clicked entry: done, the window stays.
    singleEntry_ = false;
    return;
  }
  seam_.ShowMessage(FinalText(kTextExtractDone, kTextNotExtractedCount));
  seam_.StartExplorer(FArchiveName.substr(0, FArchiveName.size() >= 4 ? FArchiveName.size() - 4 : 0),
                      std::wstring());
  seam_.CloseWindow(hwnd());
}

}  // namespace archiver
