#include "archiver/runs/ExtractRun.h"

#include <algorithm>
#include <cmath>

#include "archiver/runs/ReservedPartNames.h"
#include "archiver/text/ErrorText.h"
#include "archiver/text/Messages.h"
#include "archiver/text/RunTexts.h"
#include "archive/EntryPath.h"
#include "archive/RealName.h"
#include "engine/NameOrder.h"
#include "win32/File.h"
#include "win32/FileStamp.h"
#include "win32/LastError.h"
#include "win32/LongPath.h"
#include "win32/Paths.h"
#include "win32/SafeSave.h"
#include "win32/Text.h"

namespace archiver {

namespace {

// The path an entry is written to below the extraction folder: its index path decoded strictly
// and checked in its UTF-16 form, then, where the extension block gives a real name, that one
// name by name where Windows can hold it. False for an index path that may not be written.
bool WrittenPath(const ExtractEntry& e, std::wstring* path) {
  if (!win::FromCp949(e.caption, path) || path->empty() ||
      kbp::CheckEntryPath(path->data(), path->size()) != kbp::PathProblem::None)
    return false;
  if (!e.realName.empty()) {
    const size_t cap = win::kMaxPathLength;
    std::vector<wchar_t> merged(cap + 1), scratch(2 * cap);
    size_t n = path->size();
    if (n <= cap) {
      std::copy(path->begin(), path->end(), merged.begin());
      kbp::TakeWindowsRealName(e.realName.data(), e.realName.size(), merged.data(), &n, cap,
                               scratch.data());
      path->assign(merged.data(), n);
    }
  }
  // '/' separates components as '\' does; the folders are made at '\' alone.
  for (wchar_t& c : *path)
    if (c == L'/') c = L'\\';
  return true;
}

}  // namespace

struct ExtractRun::Row {
  Row(ExtractEntry e, size_t i) : entry(std::move(e)), index(i) {}
  ExtractEntry entry;
  size_t index;
  // The path written below the extraction folder ('\' between names), when the entry's path
  // passed the checks (`sound`).
  std::wstring path;
  bool sound = false;
  enum Outcome {
    Written,        // the file waits in `writer` to be committed
    FolderMade,
    Refused,        // its path may not be written: `message`
    FolderNotMade,  // `message`
    NotWritten,     // `message`
    Damaged,        // the run ends with `message`
    Stopped,        // cancelled, or the run failed
  } outcome = Stopped;
  std::string message;
  std::unique_ptr<win::SafeFileWriter> writer;
  std::atomic<int64_t> produced{0};
};

// The entry's bytes into its file; remembers why a write failed.
class ExtractRun::TargetSink : public kbp::ByteSink {
 public:
  TargetSink(win::SafeFileWriter& writer, std::atomic<int64_t>& produced)
      : writer_(writer), produced_(produced) {}
  bool Write(const void* data, size_t n) override {
    if ((error = writer_.Write(data, n)) != 0) return false;
    produced_ += static_cast<int64_t>(n);
    return true;
  }
  DWORD error = 0;

 private:
  win::SafeFileWriter& writer_;
  std::atomic<int64_t>& produced_;
};

// Reads the archive for the core; keeps the system's code of a read that failed, read right
// after it.
class ExtractRun::ArchiveReader : public kbp::ByteSource {
 public:
  explicit ArchiveReader(const win::File& file) : file_(file) {}
  int64_t Size() override {
    int64_t size = file_.Size();
    if (size < 0) error_ = win::LastErrorOr(ERROR_READ_FAULT);
    return size;
  }
  bool ReadAt(int64_t pos, void* dst, size_t n) override {
    if (file_.ReadAt(pos, dst, n)) return true;
    error_ = win::LastErrorOr(ERROR_READ_FAULT);
    return false;
  }
  DWORD error() const { return error_; }

 private:
  const win::File& file_;
  DWORD error_ = 0;
};

// One worker's tools: its inflaters (whole in one call, or streaming) and a handle of its own on the archive.
class ExtractRun::Worker : public engine::ExtractWorker {
 public:
  Worker(ExtractRun& run, win::File archive)
      : run_(run), archive_(std::move(archive)), reader_(archive_) {}
  void Work(size_t row) override { run_.ExtractRow(*run_.rows_list_[row], inflater_, reader_); }

 private:
  ExtractRun& run_;
  kbp::EntryInflaters inflater_;
  win::File archive_;
  ArchiveReader reader_;
};

ExtractRun::ExtractRun(ExtractSettings settings, std::vector<ExtractEntry> entries)
    : settings_(std::move(settings)),
      rows_(*this, entries.size(), kMaxWaiting, settings_.workers) {
  shownFolder_ = ShownPath(settings_.extractFolder);
  std::vector<std::wstring> paths;
  for (size_t i = 0; i < entries.size(); ++i) {
    rows_list_.push_back(std::make_unique<Row>(std::move(entries[i]), i));
    Row& row = *rows_list_.back();
    row.sound = WrittenPath(row.entry, &row.path);
    if (row.sound) paths.push_back(row.path);
  }
  partNames_ = std::make_unique<ReservedPartNames>(settings_.extractFolder, paths);
}

ExtractRun::~ExtractRun() = default;


std::string ExtractRun::ShownTarget(const Row& row) const {
  return shownFolder_ + row.entry.caption;
}

std::unique_ptr<engine::ExtractWorker> ExtractRun::NewWorker() {
  // Each worker reads the archive through a handle of its own.
  win::File archive = win::File::OpenRead(settings_.archivePath.c_str(), win::File::Share::All);
  if (!archive.valid()) {
    DWORD e = win::LastErrorOr(ERROR_OPEN_FAILED);
    rows_.Fail(CannotOpenText(settings_.archivePath, e));
  }
  return std::make_unique<Worker>(*this, std::move(archive));
}

std::string ExtractRun::ExceptionText(const std::string&) { return CurrentExceptionText(); }

void ExtractRun::ExtractRow(Row& row, kbp::EntryInflaters& inflater, ArchiveReader& archive) {
  const ExtractEntry& e = row.entry;
  // Nothing is read or created for a path that would leave the extraction folder, or that is
  // too long to be written.
  const std::wstring target = settings_.extractFolder + row.path;
  if (!row.sound || target.size() > win::kMaxPathLength) {
    row.outcome = Row::Refused;
    row.message = ShownTarget(row) + "\r\n" + kTextFolderNotCreated;
    return;
  }
  if (e.folder) {
    if (win::IsFolder(target.c_str()) || win::ForceDirectories(target.c_str())) {
      row.outcome = Row::FolderMade;
    } else {
      row.outcome = Row::FolderNotMade;
      row.message = ShownTarget(row) + "\r\n" + kTextFolderNotCreated;
    }
    return;
  }
  // Most files land in a folder that is there already: the file is created first, and its
  // folder made only when the path is not found.
  row.writer = std::make_unique<win::SafeFileWriter>();
  DWORD openError = row.writer->Open(target.c_str(), partNames_->Names());
  if (openError == ERROR_PATH_NOT_FOUND || openError == ERROR_DIRECTORY) {
    const std::wstring folder = target.substr(0, win::FolderPartLength(target.c_str()));
    if (!win::ForceDirectories(folder.c_str())) {
      row.writer.reset();
      std::string shown = ShownTarget(row);
      row.outcome = Row::FolderNotMade;
      row.message = shown.substr(0, win::FolderPartLength(shown.c_str())) + "\r\n" +
                    kTextFolderNotCreated;
      return;
    }
    openError = row.writer->Open(target.c_str(), partNames_->Names());
  }
  if (openError) {
    row.writer.reset();
    row.outcome = Row::NotWritten;
    row.message = CannotCreateText(ShownTarget(row), openError);
    return;
  }
  TargetSink sink(*row.writer, row.produced);
  // The gauge follows the head row; its commit sets 100 itself.
  engine::ExtractRows::Observer observer(rows_, [this, &row, total = e.stored](int64_t consumed) {
    if (total <= 0 || consumed >= total || !rows_.AtHead(row.index)) return;
    Inbox().SetGauge(static_cast<int>(
        std::nearbyint(static_cast<double>(consumed) * 100.0 / static_cast<double>(total))));
  });
  kbp::IndexEntry entry{kbp::EntryKind::File, kbp::Span(e.caption.data(), e.caption.size()),
                        e.offset, e.size, e.stored};
  kbp::Error error = kbp::InflateEntryTo(inflater, archive, settings_.where, entry,
                                         kbp::Span(e.pieces.data(), e.pieces.size()), sink,
                                         &observer);
  if (error == kbp::Error::None) {
    // The time once the bytes are whole, before the file takes its name; the attributes once
    // it has its name (the writer sets them at the commit, read-only after the time).
    if (e.extras.hasTime) row.writer->SetTime(e.extras.time);
    if (e.extras.hasAttributes) row.writer->SetAttributesAtCommit(e.extras.attributes);
    row.outcome = Row::Written;
    return;
  }
  // Nothing of the entry stays under its name.
  row.writer.reset();
  if (error == kbp::Error::Cancelled) {
    row.outcome = Row::Stopped;
  } else if (error == kbp::Error::Io && sink.error) {
    row.outcome = Row::NotWritten;
    row.message = CannotCreateText(ShownTarget(row), sink.error);
  } else if (error == kbp::Error::Io) {
    row.outcome = Row::Damaged;
    row.message = CannotReadText(settings_.archivePath,
                                 archive.error() ? archive.error() : DWORD(ERROR_READ_FAULT));
  } else {
    // Damaged, cut short, or inflating to another size than the index gives.
    row.outcome = Row::Damaged;
    row.message = CoreErrorText(error, e.caption);
  }
}

bool ExtractRun::PlaceOf(size_t index, engine::RowPlace* place) {
  // The path the row writes, real names included; '\' alone separates its components.
  const Row& row = *rows_list_[index];
  if (!row.sound) return false;
  const std::wstring& path = row.path;
  std::string component;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == L'\\' || path[i] == L'/') {
      place->components.push_back(component);
      component.clear();
      continue;
    }
    const char16_t unit = engine::UpperCase(static_cast<char16_t>(path[i]));
    component += static_cast<char>(unit & 0xFF);
    component += static_cast<char>(unit >> 8);
  }
  place->file = !row.entry.folder;
  return true;
}

bool ExtractRun::CommitRow(size_t index) {
  Row& row = *rows_list_[index];
  switch (row.outcome) {
    case Row::Written:
      if (DWORD error = row.writer->Commit()) {
        row.outcome = Row::NotWritten;
        row.message = CannotCreateText(ShownTarget(row), error);
      } else {
        Inbox().SetGauge(100);
      }
      row.writer.reset();
      break;
    case Row::Damaged:
      rows_.Fail(row.message);
      return false;
    case Row::Stopped:
      return false;
    case Row::FolderMade:
    case Row::Refused:
    case Row::FolderNotMade:
    case Row::NotWritten:
      break;
  }
  if (row.outcome != Row::Written && row.outcome != Row::FolderMade) {
    ++notExtracted_;
    if (notExtracted_ <= kShownFailures)
      Put({RunEvent::Message, settings_.firstRow + index, 0, row.message});
  }
  return true;
}

void ExtractRun::StampFolders(size_t committed) {
  std::vector<const Row*> folders;
  for (size_t i = 0; i < committed && i < rows_list_.size(); ++i) {
    const Row& row = *rows_list_[i];
    if (row.outcome == Row::FolderMade &&
        (row.entry.extras.hasTime || row.entry.extras.hasAttributes))
      folders.push_back(&row);
  }
  // Deepest first: setting a folder's time comes after everything inside it.
  auto depth = [](const Row* r) { return std::count(r->path.begin(), r->path.end(), L'\\'); };
  std::stable_sort(folders.begin(), folders.end(),
                   [&](const Row* a, const Row* b) { return depth(a) > depth(b); });
  for (const Row* row : folders) {
    const std::wstring target = settings_.extractFolder + row->path;
    if (row->entry.extras.hasTime) win::SetTime(target.c_str(), row->entry.extras.time);
    if (row->entry.extras.hasAttributes)
      win::SetKeptAttributes(target.c_str(), row->entry.extras.attributes);
  }
}

void ExtractRun::Ended(const engine::ExtractEnding& ending) {
  // Entries not committed are removed with their writers.
  size_t cancelledRow = ending.head;
  int64_t produced =
      cancelledRow < rows_list_.size() ? rows_list_[cancelledRow]->produced.load() : 0;
  for (auto& row : rows_list_) row->writer.reset();
  StampFolders(ending.head);
  if (Silent()) return;
  if (ending.kind == engine::ExtractEnding::Failed) {
    Put({RunEvent::Error, 0, 0, WithFullStop(ending.failure)});
  } else if (ending.kind == engine::ExtractEnding::Finished) {
    if (!settings_.single) {
      Put({RunEvent::Message, 0, 0, ExtractDoneText(notExtracted_)});
      const std::wstring& a = settings_.archivePath;
      Put(RunEvent::StartExplorer(a.substr(0, a.size() >= 4 ? a.size() - 4 : 0), std::wstring()));
      Put({RunEvent::Close});
    }
  } else {
    // Cancelled: the bytes of the first entry not extracted, so far.
    Put({RunEvent::Message, 0, 0, kTextCancelled + std::to_string(produced)});
  }
  Put({RunEvent::Ended});
}

}  // namespace archiver
