/*
 * Compresses source files into one archive whose blocks stand in row order, though workers finish
 * rows out of order. WorkerMain feeds each worker rows and pieces. CompressRow deflates a row into
 * a HeadSink, which fills the row's spill until the row gets the token and writes to the archive
 * from then on. CommitHeadRow copies in a block that is still spilled and records its index line;
 * FinishAfterLastRow adds index and trailer. While rows run, archive_, archiveEnd_ and index_ have
 * no lock of their own: only the token's holder may touch them.
 */
#include "archiver/runs/CompressRun.h"

#include <cstring>

#include "archiver/text/ErrorText.h"
#include "archiver/text/FormatByteSize.h"
#include "archiver/text/Messages.h"
#include "archiver/text/RunTexts.h"
#include "archiver/runs/SelfExtractor.h"
#include "archive/EntryCodec.h"
#include "archive/FileDeflate.h"
#include "archive/Format.h"
#include "win32/LongPath.h"
#include "win32/Paths.h"
#include "win32/Text.h"

namespace archiver {

namespace {

// Callers test the code for non-zero to see that something failed, so a failure that left no last
// error still needs a code of its own.
DWORD LastErrorOr(DWORD fallback) {
  DWORD e = ::GetLastError();
  return e ? e : fallback;
}

}  // namespace

// Written by the worker that compresses the row, then read by CommitHeadRow. With file, leftOut
// and stopped all false, as they start, the row is recorded as a folder line.
struct CompressRun::Row {
  explicit Row(CompressEntry e) : entry(std::move(e)) {}
  CompressEntry entry;
  // What the worker found, for the head to record.
  bool file = false;       // a FILE line; else a DIRECTORY line
  bool leftOut = false;    // the file could not be compressed: `message`, no line
  bool stopped = false;    // cancelled or failed half-way: nothing is recorded
  std::string message;
  int64_t size = 0;
  int64_t stored = 0;
  std::string ratio;
  std::unique_ptr<Spill> spill;  // its output while it was not at the head
  bool direct = false;           // its worker took the token and appended as it went
  int64_t offset = 0;            // where its block starts
};

// Appends to the archive; the holder of the token only.
class ArchiveSink : public kbp::ByteSink {
 public:
  explicit ArchiveSink(std::function<bool(const void*, size_t)> write) : write_(std::move(write)) {}
  bool Write(const void* data, size_t n) override { return write_(data, n); }

 private:
  std::function<bool(const void*, size_t)> write_;
};

// The output of one row: straight into the archive once its row is the head, else its spill.
class CompressRun::HeadSink : public kbp::ByteSink {
 public:
  HeadSink(CompressRun& run, size_t index, Row& row) : run_(run), index_(index), row_(row) {}

  // Until the row is direct, each call asks for the token again, so a row that becomes the head
  // half-way switches over at its next write. BecomeDirect appends the earlier output before these
  // bytes, which keeps the block in one run.
  bool Write(const void* data, size_t n) override {
    if (!row_.direct && run_.TakeTokenForRow(index_) && !BecomeDirect()) return false;
    if (row_.direct) {
      if (run_.WriteArchive(data, n)) return true;
      error_ = LastErrorOr(ERROR_WRITE_FAULT);
      return false;
    }
    if (row_.spill->Write(data, n)) return true;
    error_ = row_.spill->error() ? row_.spill->error() : ERROR_WRITE_FAULT;
    return false;
  }
  DWORD error() const { return error_; }

  // The token was taken: what was spilled so far goes first.
  bool BecomeDirect() {
    // Both fields are set before the copy: if it fails half-way, CompressRow sees a direct row and
    // cuts the archive back to this offset.
    row_.direct = true;
    row_.offset = run_.archiveEnd_;
    ArchiveSink archive([this](const void* d, size_t n) { return run_.WriteArchive(d, n); });
    bool ok = row_.spill->CopyTo(archive);
    // Where the spill has no error code, the archive write failed, and WriteArchive has left its
    // code as the thread's last error.
    if (!ok) error_ = row_.spill->error() ? row_.spill->error() : LastErrorOr(ERROR_WRITE_FAULT);
    row_.spill.reset();
    return ok;
  }

 private:
  CompressRun& run_;
  size_t index_;
  Row& row_;
  DWORD error_ = 0;
};

// The base class is initialised first, so the row count and the worker number are read before
// entries and settings are moved from. From here on the body must use settings_.
CompressRun::CompressRun(CompressSettings settings, std::vector<CompressEntry> entries)
    : Run(entries.size(), true, {kMaxAhead, kAheadMemory}, settings.workers),
      settings_(std::move(settings)) {
  folder_ = settings_.archivePath.substr(0, win::FolderPartLength(settings_.archivePath.c_str()));
  archive_ = win::File::Create(settings_.archivePath.c_str(), win::File::Share::None);
  if (!archive_.valid())
    throw AppError(CannotCreateText(ShownPath(settings_.archivePath), ::GetLastError()));
  for (CompressEntry& e : entries) rows_.push_back(std::make_unique<Row>(std::move(e)));
}

CompressRun::~CompressRun() = default;

bool CompressRun::Add(std::vector<CompressEntry> entries) {
  return AddRows(entries.size(), [&] {
    for (CompressEntry& e : entries) rows_.push_back(std::make_unique<Row>(std::move(e)));
  });
}

CompressRun::Row& CompressRun::RowAt(size_t index) {
  // Rows may be added meanwhile, which moves the pointers, not the rows.
  Locked hold(lock_);
  return *rows_[index];
}

// Each worker has its own set on its stack, so a deflater is never used by two threads at once.
struct CompressRun::WorkerTools {
  kbp::FileDeflater files;  // at level 9
};

void CompressRun::WorkerMain() {
  WorkerTools tools;
  WorkRows(
      [&](size_t index, bool memoryToSpare) { return CompressRow(index, memoryToSpare, tools); },
      [&] { HelpWithPieces(tools.files.Pieces()); });
}

// Leaves the outcome in the row's flags: leftOut for a file that could not be read, stopped for a
// cancelled run or failed output, and file with its sizes on success. The result counts the memory
// the spill still holds, so it is 0 once the spill is gone.
size_t CompressRun::CompressRow(size_t index, bool memoryToSpare, WorkerTools& tools) {
  Row* row = &RowAt(index);
  const std::wstring& source = row->entry.source;
  if (row->entry.folder) return 0;  // a folder line
  // Others may read the file meanwhile, but not write it. A file that has gone since it was
  // listed (or become a folder) cannot be opened, and is left out like any unreadable file.
  win::File file = win::File::OpenRead(source.c_str(), win::File::Share::ReadOnly);
  // The -1 lets one test below catch both a failed open and a failed size query. An empty file has
  // size 0 and is compressed like others.
  int64_t total = file.valid() ? file.Size() : -1;
  if (total < 0) {
    row->leftOut = true;
    row->message = file.valid() ? CannotReadText(ShownPath(source), ::GetLastError())
                                : CannotOpenText(ShownPath(source), ::GetLastError());
    return 0;
  }
  row->file = true;
  Put({RunEvent::RowText, index, kSubStatus, kStatusCompressing});

  // Row 17 of "a.kbp" gets the stem "a.kbp.17", so spills of different rows do not collide.
  row->spill = std::make_unique<Spill>(settings_.archivePath + L"." + std::to_wstring(index),
                                       memoryToSpare ? Spill::kMemoryBytes : 0);
  HeadSink sink(*this, index, *row);
  const kbp::PiecePlan plan(total);
  const PiecedFile::ReadCheck readCheck = ReadCheckFor(source);
  Deflated result =
      plan.Pieced() ? DeflatePieces(index, std::move(file), plan, sink, readCheck, tools.files.Pieces())
                    : DeflateWhole(index, file, total, sink, readCheck, tools);

  if (result.cancelled || result.readError || result.error != kbp::Error::None) {
    // Nothing of this block stays in the archive.
    if (row->direct) {
      // This row still holds the token, so nothing follows its block. If the block began at 5000
      // and 3000 bytes were written, both the file and archiveEnd_ go back to 5000, where the next
      // row's block will start.
      archiveEnd_ = row->offset;
      if (!archive_.Seek(row->offset) || !::SetEndOfFile(archive_.handle()))
        Fail(CannotWriteText(ShownPath(settings_.archivePath), ::GetLastError()));
    }
    row->spill.reset();
    if (result.readError) {
      row->leftOut = true;
      // CommitHeadRow copies the spill of a file row that is not direct. The spill is gone here,
      // so leaving this set would make it follow a null pointer.
      row->file = false;
      row->message = CannotReadText(ShownPath(source), result.readError);
    } else {
      // A stopped row makes CommitHeadRow return false. A cancelled one gets this far with
      // Error::None, so no failure is reported for it.
      row->stopped = true;
      if (result.error == kbp::Error::Io) {
        Fail(CannotWriteText(ShownPath(settings_.archivePath),
                             sink.error() ? sink.error() : ERROR_WRITE_FAULT));
      } else if (result.error != kbp::Error::None) {
        Fail(CoreErrorText(result.error, ShownPath(source)));
      }
    }
    return 0;
  }
  row->size = total;
  row->stored = result.stored;
  row->ratio = FormatRatio(result.ratio);
  // A row that went direct has given up its spill in BecomeDirect.
  return row->spill ? row->spill->MemoryBytes() : 0;
}

CompressRun::Deflated CompressRun::DeflateWhole(size_t index, const win::File& file,
                                                int64_t total, kbp::ByteSink& sink,
                                                const PiecedFile::ReadCheck& readCheck,
                                                WorkerTools& tools) {
  // The file is read whole and deflated in one call by the core.
  class Source : public kbp::ByteSource {
   public:
    Source(const win::File& file, const PiecedFile::ReadCheck& readCheck)
        : file_(file), readCheck_(readCheck) {}
    int64_t Size() override { return file_.Size(); }
    // The core learns only that the read failed, so the system code is kept in error for
    // DeflateWhole to look at afterwards.
    bool ReadAt(int64_t pos, void* dst, size_t n) override {
      error = readCheck_ ? readCheck_(pos, n) : 0;
      if (!error && file_.SharedReadAt(pos, dst, n)) return true;
      if (!error) error = LastErrorOr(ERROR_READ_FAULT);
      return false;
    }
    DWORD error = 0;

   private:
    const win::File& file_;
    const PiecedFile::ReadCheck& readCheck_;
  } source(file, readCheck);
  Deflated result;
  RowObserver observer(*this, index, total);
  kbp::FileDeflateResult deflated;
  result.error = tools.files.DeflateWhole(source, total, sink, &observer, &deflated);
  // Cancelling is moved out of the error into its own flag, so that CompressRow does not report it
  // as a failure.
  result.cancelled = result.error == kbp::Error::Cancelled;
  if (result.cancelled) result.error = kbp::Error::None;
  // Io stands for a failed read as well as a failed write. A code in the source means the read
  // failed, which costs only this file; otherwise the output failed and the whole run fails.
  if (result.error == kbp::Error::Io && source.error) {
    result.readError = source.error;
    result.error = kbp::Error::None;
  }
  result.ratio = deflated.rate;
  result.stored = deflated.produced;
  return result;
}

// The returned function copies the path but points to this run, so it must not outlive the run.
PiecedFile::ReadCheck CompressRun::ReadCheckFor(const std::wstring& source) const {
  if (!settings_.readCheck) return nullptr;
  return [this, source](int64_t position, size_t size) {
    return settings_.readCheck(source, position, size);
  };
}

// archiveEnd_ moves only after a successful write, so it stays the offset for the next block. The
// check's code is stored as the last error, where callers look for it as they do after a real
// write.
bool CompressRun::WriteArchive(const void* data, size_t n) {
  if (settings_.writeCheck) {
    if (DWORD e = settings_.writeCheck(archiveEnd_, n)) {
      ::SetLastError(e);
      return false;
    }
  }
  if (!archive_.Write(data, n)) return false;
  archiveEnd_ += static_cast<int64_t>(n);
  return true;
}

// False means the head cannot move past this row: it was stopped, or its block could not be
// appended. A left-out file returns true, so the run goes on without it.
bool CompressRun::CommitHeadRow(size_t index) {
  Row* row = &RowAt(index);
  if (row->stopped) return false;
  if (row->file && !row->direct) {
    // The offset is known only now, since the blocks of earlier rows decide where this one starts.
    row->offset = archiveEnd_;
    ArchiveSink archive([this](const void* d, size_t n) { return WriteArchive(d, n); });
    if (!row->spill->CopyTo(archive)) {
      DWORD e = row->spill->error() ? row->spill->error() : LastErrorOr(ERROR_WRITE_FAULT);
      Fail(CannotWriteText(ShownPath(settings_.archivePath), e));
      return false;
    }
  }
  row->spill.reset();
  if (row->leftOut) {
    ++leftOut_;
    // Later failures are only counted; the closing message gets the full number.
    if (leftOut_ <= kShownFailures) Put({RunEvent::Error, index, 0, WithFullStop(row->message)});
  } else if (row->file) {
    kbp::AddIndexLine(index_, {"FILE", row->entry.caption, std::to_string(row->offset),
                               std::to_string(row->size), std::to_string(row->stored),
                               row->ratio});
    Put({RunEvent::RowText, index, kSubSize,
         row->entry.sizeText + " / " + FormatByteSize(static_cast<double>(row->stored))});
    Put({RunEvent::RowText, index, kSubStatus, kStatusCompressed + row->ratio});
    Inbox().SetGauge(100);
  } else {
    kbp::AddIndexLine(index_, {"DIRECTORY", row->entry.caption, "-", "0", "0", "0"});
    Put({RunEvent::RowText, index, kSubStatus, "-"});
  }
  return true;
}

void CompressRun::FinishAfterLastRow() {
  // With no row recorded, index_ may still be null; the index text is then empty, but its block
  // and the trailer are written all the same.
  std::string text = index_ ? kbp::IndexText(*index_) : std::string();
  kbp::ByteBuffer block;
  if (kbp::Error e = kbp::CompressString(text.data(), text.size(), &block); e != kbp::Error::None)
    throw AppError(CoreErrorText(e, ShownPath(settings_.archivePath)));
  uint8_t trailer[kbp::kTrailerSize];
  // The index block's length fills bytes 0 to 7, low byte first, and the marker follows from byte
  // 8. A block of 300 bytes gives 2C 01 and six zero bytes. Standing last, the trailer lets a
  // reader step back over that length to the index.
  kbp::PutLE64(trailer, block.size());
  std::memcpy(trailer + 8, kbp::kEndMarker, sizeof kbp::kEndMarker);
  if (!WriteArchive(block.data(), block.size()) || !WriteArchive(trailer, sizeof trailer))
    throw AppError(CannotWriteText(ShownPath(settings_.archivePath), LastErrorOr(ERROR_WRITE_FAULT)));
  if (settings_.makeSelfExtractor) {
    WriteSelfExtractor(settings_.stubPath, settings_.archivePath, &archive_);
    // The handle must be closed before the deletion below, as Windows refuses to delete a file
    // held open without delete sharing.
    archive_.Close();
    // Only now, with the self-extractor complete, does the archive go.
    win::SystemPath p(settings_.archivePath.c_str());
    if (p.get()) ::DeleteFileW(p.get());
  }
  archive_.Close();
}

// Closes the archive before anything is announced, so whoever reacts to a message finds the file
// free. Failure is tested first and so outranks the other endings, and Ended comes last. A silent
// run puts no events at all.
void CompressRun::PutEnding() {
  archive_.Close();
  if (Silent()) return;
  if (Failed()) {
    Put({RunEvent::Error, 0, 0, WithFullStop(Failure())});
  } else if (Finished()) {
    Put({RunEvent::Message, 0, 0, CompressDoneText(leftOut_)});
    Put(RunEvent::StartExplorer(folder_, folder_));
    Put({RunEvent::Close});
  } else {
    // Cancelled: the blocks of the rows appended so far stay, without index or trailer.
    Put({RunEvent::Message, 0, 0, kTextCancelled + std::to_string(archiveEnd_)});
  }
  Put({RunEvent::Ended});
}

}  // namespace archiver
