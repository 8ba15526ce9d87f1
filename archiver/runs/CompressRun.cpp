#include "archiver/runs/CompressRun.h"

#include <cmath>

#include "archiver/runs/SelfExtractor.h"
#include "archiver/text/ErrorText.h"
#include "archiver/text/FormatByteSize.h"
#include "archiver/text/Messages.h"
#include "archiver/text/RunTexts.h"
#include "win32/FileStamp.h"
#include "win32/LastError.h"
#include "win32/LongPath.h"
#include "win32/Paths.h"

namespace archiver {

namespace {

std::vector<engine::CompressRow> Listed(const std::vector<CompressEntry>& entries) {
  std::vector<engine::CompressRow> rows;
  for (const CompressEntry& e : entries) rows.push_back({e.caption, e.folder});
  return rows;
}

engine::CompressSettings EngineSettings(const CompressSettings& s) {
  engine::CompressSettings settings;
  settings.workers = s.workers;
  settings.extensionBlock = true;
  return settings;
}

}  // namespace

CompressRun::CompressRun(CompressSettings settings, std::vector<CompressEntry> entries)
    : settings_(std::move(settings)),
      archiveFile_(archive_, settings_.writeCheck),
      rows_(*this, archiveFile_, EngineSettings(settings_), Listed(entries)) {
  folder_ = settings_.archivePath.substr(0, win::FolderPartLength(settings_.archivePath.c_str()));
  archive_ = win::File::Create(settings_.archivePath.c_str(), win::File::Share::None);
  if (!archive_.valid()) {
    DWORD e = win::LastErrorOr(ERROR_WRITE_FAULT);
    throw AppError(CannotCreateText(settings_.archivePath, e));
  }
  for (CompressEntry& e : entries) entries_.push_back(std::make_unique<Row>(std::move(e)));
}

CompressRun::~CompressRun() = default;

bool CompressRun::Add(std::vector<CompressEntry> entries) {
  std::vector<engine::CompressRow> rows = Listed(entries);
  return rows_.Add(std::move(rows), [&] {
    for (CompressEntry& e : entries) entries_.push_back(std::make_unique<Row>(std::move(e)));
  });
}

CompressRun::Row& CompressRun::RowAt(size_t row) {
  // Rows may be added meanwhile, which moves the pointers, not the entries.
  std::unique_lock<std::mutex> hold = rows_.RowsLock();
  return *entries_[row];
}

CompressRun::Opened CompressRun::OpenRow(size_t row) {
  Row& listed = RowAt(row);
  const std::wstring& source = listed.entry.source;
  Opened opened;
  // Others may read the file meanwhile, but not write it. A file that has gone since it was
  // listed (or become a folder) cannot be opened, and is left out like any unreadable file.
  win::File file = win::File::OpenRead(source.c_str(), win::File::Share::ReadOnly);
  if (!file.valid()) {
    DWORD e = win::LastErrorOr(ERROR_OPEN_FAILED);
    opened.leftOut = CannotOpenText(source, e);
    return opened;
  }
  opened.size = file.Size();
  if (opened.size < 0) {
    DWORD e = win::LastErrorOr(ERROR_READ_FAULT);
    opened.leftOut = CannotReadText(source, e);
    return opened;
  }
  // The time and attributes of the bytes that are read, whatever happens to the file later.
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileInformationByHandle(file.handle(), &info)) {
    listed.stamped = true;
    listed.time = uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32 |
                  info.ftLastWriteTime.dwLowDateTime;
    listed.attributes = info.dwFileAttributes;
  }
  IoCheck readCheck;
  if (settings_.readCheck) {
    readCheck = [this, source](int64_t position, size_t size) {
      return settings_.readCheck(source, position, size);
    };
  }
  opened.file = std::make_unique<SourceHandle>(std::move(file), std::move(readCheck));
  return opened;
}

std::unique_ptr<engine::ScratchFile> CompressRun::MakeScratch(size_t row,
                                                              engine::SystemCode* error) {
  return ScratchHandle::Make(settings_.archivePath + L"." + std::to_wstring(row), error);
}

void CompressRun::RowStarted(size_t row) {
  Put({RunEvent::RowText, row, kSubStatus, kStatusCompressing});
}

void CompressRun::RowProgress(size_t row, int64_t consumed, int64_t total) {
  // The gauge follows the head row; its commit sets 100 itself.
  if (total <= 0 || consumed >= total || !rows_.AtHead(row)) return;
  Inbox().SetGauge(static_cast<int>(
      std::nearbyint(static_cast<double>(consumed) * 100.0 / static_cast<double>(total))));
}

std::string CompressRun::ReadFailureText(size_t row, engine::SystemCode code) {
  return CannotReadText(EntryAt(row).source, code);
}

std::string CompressRun::WriteFailureText(bool, engine::SystemCode code) {
  // A spill's scratch file is part of writing the archive, as the user sees it.
  return CannotWriteText(settings_.archivePath, code);
}

CompressRun::Verdict CompressRun::DeflateFailed(size_t row, kbp::Error error) {
  return {false, CoreErrorText(error, EntryAt(row).source)};
}

std::string CompressRun::IndexFailureText(kbp::Error error) {
  return CoreErrorText(error, settings_.archivePath);
}

std::string CompressRun::RatioText(float rate) { return FormatRatio(rate); }

std::string CompressRun::ExceptionText(const std::string&) { return CurrentExceptionText(); }

bool CompressRun::RowRecords(size_t row, engine::EntryRecords* records) {
  Row& r = RowAt(row);
  records->realName = r.entry.realName;
  if (r.entry.folder) {
    DWORD attributes = 0;
    records->stamped = win::ReadStamp(r.entry.source.c_str(), &records->time, &attributes);
    records->attributes = attributes;
  } else {
    records->stamped = r.stamped;
    records->time = r.time;
    records->attributes = r.attributes;
  }
  return true;
}

void CompressRun::RowCommitted(size_t row, const engine::CommittedRow& committed) {
  switch (committed.kind) {
    case engine::CommittedRow::LeftOut:
      ++leftOut_;
      if (leftOut_ <= kShownFailures) Put({RunEvent::Error, row, 0, WithFullStop(committed.message)});
      break;
    case engine::CommittedRow::File:
      Put({RunEvent::RowText, row, kSubSize,
           EntryAt(row).sizeText + " / " +
               FormatByteSize(static_cast<double>(committed.stored))});
      Put({RunEvent::RowText, row, kSubStatus, kStatusCompressed + FormatRatio(committed.ratio)});
      Inbox().SetGauge(100);
      break;
    case engine::CommittedRow::Folder:
      Put({RunEvent::RowText, row, kSubStatus, "-"});
      break;
  }
}

bool CompressRun::ArchiveWritten() {
  if (settings_.makeSelfExtractor) {
    if (!WriteSelfExtractor(settings_.stubPath, settings_.archivePath, &archive_,
                            [this] { return rows_.CancelRequested(); }))
      return false;
    archive_.Close();
    // Only now, with the self-extractor complete, does the archive go.
    win::SystemPath p(settings_.archivePath.c_str());
    if (p.get()) ::DeleteFileW(p.get());
  }
  archive_.Close();
  return true;
}

void CompressRun::Ended(const engine::CompressEnding& ending) {
  archive_.Close();
  if (Silent()) return;
  switch (ending.kind) {
    case engine::CompressEnding::Failed:
      Put({RunEvent::Error, 0, 0, WithFullStop(ending.failure)});
      break;
    case engine::CompressEnding::Finished:
      Put({RunEvent::Message, 0, 0, CompressDoneText(leftOut_)});
      Put(RunEvent::StartExplorer(folder_, folder_));
      Put({RunEvent::Close});
      break;
    case engine::CompressEnding::Cancelled:
      // The blocks of the rows appended so far stay, without index or trailer; the box counts
      // the stream of the row the cancel stopped.
      Put({RunEvent::Message, 0, 0, kTextCancelled + std::to_string(ending.cancelledRowBytes)});
      break;
  }
  Put({RunEvent::Ended});
}

}  // namespace archiver
