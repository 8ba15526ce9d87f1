#include "engine/CompressRows.h"

#include "archive/ArchiveTail.h"
#include "archive/ByteBuffer.h"
#include "archive/DecimalText.h"
#include "archive/Format.h"
#include "archive/EntryCodec.h"
#include "archive/FileDeflate.h"

namespace engine {

bool CompressRows::ChangedWhileRead(SourceFile& file, int64_t size) {
  bool changed = false;
  // A file whose length cannot be asked is taken as it was read.
  return file.LengthChangedFrom(size, &changed) == 0 && changed;
}

std::string CompressFrontEnd::RatioText(float rate) { return kbp::RatioText(rate); }

struct CompressRows::Row {
  explicit Row(CompressRow r) : listed(std::move(r)) {}
  CompressRow listed;
  // What the worker found, for the head to record.
  bool file = false;     // a FILE line; else a DIRECTORY line
  bool leftOut = false;  // the file could not be compressed: `message`, no line
  bool stopped = false;  // cancelled or failed half-way: nothing is recorded
  std::string message;
  int64_t size = 0;
  int64_t stored = 0;
  float ratio = 0;
  bool changedWhileRead = false;
  kbp::ByteBuffer pieceMap;      // a pieced file's map, for the extension block
  std::unique_ptr<Spill> spill;  // its output while it was not at the head
  bool direct = false;           // its worker took the token and appended as it went
  int64_t offset = 0;            // where its block starts
};

// The output of one row: straight into the archive once its row is the head, else its spill.
// Remembers why a write failed.
class CompressRows::HeadSink : public kbp::ByteSink {
 public:
  HeadSink(CompressRows& run, size_t index, Row& row) : run_(run), index_(index), row_(row) {}

  bool Write(const void* data, size_t n) override {
    if (!row_.direct && run_.settings_.archiveCuts && run_.TakeTokenForRow(index_) &&
        !BecomeDirect())
      return false;
    if (row_.direct) return (archiveError = run_.WriteArchive(data, n)) == 0;
    if (row_.spill->Write(data, n)) return true;
    if (row_.spill->OutOfMemory())
      outOfMemory = true;
    else
      scratchError = row_.spill->error();
    return false;
  }

  SystemCode archiveError = 0;
  SystemCode scratchError = 0;
  bool outOfMemory = false;
  bool stopped = false;  // cancelled while what was spilled went into the archive

 private:
  // The token was taken: what was spilled so far goes first.
  bool BecomeDirect() {
    row_.direct = true;
    row_.offset = run_.archiveEnd_;
    CopyResult copied = row_.spill->CopyTo(
        [this](const void* d, size_t n) { return run_.WriteArchive(d, n); },
        [this] { return run_.CancelRequested(); });
    row_.spill.reset();
    switch (copied.outcome) {
      case CopyResult::Done: return true;
      case CopyResult::Stopped: stopped = true; break;
      case CopyResult::ReadFailed: scratchError = copied.code; break;
      case CopyResult::WriteFailed: archiveError = copied.code; break;
      case CopyResult::NoMemory: outOfMemory = true; break;
    }
    return false;
  }

  CompressRows& run_;
  size_t index_;
  Row& row_;
};

// One worker's deflater (libdeflate's compressor at the run's level, the piece it fills), kept
// from one row to the next.
struct CompressRows::WorkerTools {
  explicit WorkerTools(int level) : files(level) {}
  kbp::FileDeflater files;
};

CompressRows::CompressRows(CompressFrontEnd& frontEnd, ArchiveFile& archive,
                           CompressSettings settings, std::vector<CompressRow> rows)
    : OrderedRun(rows.size(), true, {settings.maxAhead, settings.aheadMemory}, settings.workers),
      frontEnd_(frontEnd),
      archive_(archive),
      settings_(settings) {
  for (CompressRow& r : rows) rows_.push_back(std::make_unique<Row>(std::move(r)));
}

CompressRows::~CompressRows() = default;

bool CompressRows::Add(std::vector<CompressRow> rows, const std::function<void()>& append) {
  return AddRows(rows.size(), [&] {
    for (CompressRow& r : rows) rows_.push_back(std::make_unique<Row>(std::move(r)));
    if (append) append();
  });
}

CompressRows::Row& CompressRows::RowAt(size_t index) {
  // Rows may be added meanwhile, which moves the pointers, not the rows.
  std::unique_lock<std::mutex> hold = Lock();
  return *rows_[index];
}

std::string CompressRows::ExceptionText() {
  return frontEnd_.ExceptionText(OrderedRun::ExceptionText());
}

void CompressRows::WorkerMain() {
  WorkerTools tools(settings_.level);
  WorkRows(
      [&](size_t index, bool memoryToSpare) { return WorkRow(index, memoryToSpare, tools); },
      [&] { HelpWithPieces(tools.files.Pieces()); });
}

size_t CompressRows::WorkRow(size_t index, bool memoryToSpare, WorkerTools& tools) {
  Row& row = RowAt(index);
  if (row.listed.folder) return 0;  // a folder line
  CompressFrontEnd::Opened opened = frontEnd_.OpenRow(index);
  if (!opened.file || opened.size < 0) {
    row.leftOut = true;
    row.message = opened.leftOut;
    return 0;
  }
  row.file = true;
  frontEnd_.RowStarted(index);

  row.spill = std::make_unique<Spill>(
      [this, index](SystemCode* error) { return frontEnd_.MakeScratch(index, error); },
      memoryToSpare ? settings_.spillMemory : 0);
  HeadSink sink(*this, index, row);
  const int64_t total = opened.size;
  const kbp::PiecePlan plan(total, settings_.layout);
  Deflated result = plan.Pieced()
                        ? DeflatePieces(index, std::move(opened.file), plan, sink, tools.files.Pieces())
                        : DeflateWhole(index, *opened.file, total, sink, tools);
  if (sink.stopped) result.cancelled = true;
  if (result.cancelled || result.readError || result.error != kbp::Error::None) {
    GiveUpRow(index, row, result, sink);
    return 0;
  }
  // A pieced file was asked by DeflatePieces, which held it last.
  if (opened.file) result.changedWhileRead = ChangedWhileRead(*opened.file, total);
  row.size = total;
  row.stored = result.stored;
  row.ratio = result.ratio;
  row.changedWhileRead = result.changedWhileRead;
  row.pieceMap = std::move(result.pieceMap);
  frontEnd_.RowProgress(index, total, total);
  return row.spill ? row.spill->MemoryBytes() : 0;
}

void CompressRows::GiveUpRow(size_t index, Row& row, const Deflated& result,
                             const HeadSink& sink) {
  // Nothing of this block stays in the archive.
  if (row.direct) {
    archiveEnd_ = row.offset;
    if (SystemCode e = archive_.CutTo(row.offset)) Fail(frontEnd_.WriteFailureText(false, e));
  }
  row.spill.reset();
  row.stored = result.stored;
  if (result.readError) {
    row.file = false;
    row.leftOut = true;
    row.message = frontEnd_.ReadFailureText(index, result.readError);
    return;
  }
  row.stopped = true;
  if (result.cancelled) return;
  kbp::Error error = result.error;
  if (error == kbp::Error::Io) {
    if (sink.archiveError) return Fail(frontEnd_.WriteFailureText(false, sink.archiveError));
    if (sink.scratchError) return Fail(frontEnd_.WriteFailureText(true, sink.scratchError));
    if (sink.outOfMemory) error = kbp::Error::NoMemory;
  }
  CompressFrontEnd::Verdict verdict = frontEnd_.DeflateFailed(index, error);
  if (!verdict.leftOut) return Fail(verdict.text);
  row.stopped = false;
  row.file = false;
  row.leftOut = true;
  row.message = verdict.text;
}

namespace {

// Looks at the cancel flag before every piece and passes the progress on.
class RowObserver : public kbp::CodecObserver {
 public:
  RowObserver(const OrderedRun& run, CompressFrontEnd& frontEnd, size_t row, int64_t total)
      : run_(run), frontEnd_(frontEnd), row_(row), total_(total) {}
  bool StopRequested() override { return run_.CancelRequested(); }
  void Progress(int64_t consumed) override { frontEnd_.RowProgress(row_, consumed, total_); }

 private:
  const OrderedRun& run_;
  CompressFrontEnd& frontEnd_;
  size_t row_;
  int64_t total_;
};

}  // namespace

CompressRows::Deflated CompressRows::DeflateWhole(size_t index, SourceFile& file, int64_t total,
                                                  HeadSink& sink, WorkerTools& tools) {
  // Read whole and deflated in one call; the cancel flag is looked at before the read and before
  // the call. A cancel that comes later finds the row done, and its whole block is the cancel's
  // count.
  Deflated result;
  RowObserver observer(*this, frontEnd_, index, total);
  SourceReader source(file, total);
  kbp::FileDeflateResult deflated;
  kbp::Error e = tools.files.DeflateWhole(source, total, sink, &observer, &deflated);
  if (e == kbp::Error::Cancelled) {
    result.cancelled = true;
  } else if (e == kbp::Error::Io && source.error() != 0) {
    result.readError = source.error();
  } else {
    result.error = e;
  }
  result.ratio = deflated.rate;
  result.stored = deflated.produced;
  return result;
}

SystemCode CompressRows::WriteArchive(const void* data, size_t n) {
  if (SystemCode e = archive_.Append(data, n)) return e;
  archiveEnd_ += static_cast<int64_t>(n);
  return 0;
}

bool CompressRows::CopySpill(Row& row) {
  CopyResult copied =
      row.spill->CopyTo([this](const void* d, size_t n) { return WriteArchive(d, n); },
                        [this] { return CancelRequested(); });
  if (copied.ok()) return true;
  // Nothing of the row stays behind the rows committed before it, where the archive can be cut.
  archiveEnd_ = row.offset;
  if (settings_.archiveCuts) {
    if (SystemCode e = archive_.CutTo(row.offset)) {
      Fail(frontEnd_.WriteFailureText(false, e));
      return false;
    }
  }
  switch (copied.outcome) {
    case CopyResult::Done:
    case CopyResult::Stopped: break;
    case CopyResult::ReadFailed: Fail(frontEnd_.WriteFailureText(true, copied.code)); break;
    case CopyResult::WriteFailed: Fail(frontEnd_.WriteFailureText(false, copied.code)); break;
    case CopyResult::NoMemory: Fail(frontEnd_.IndexFailureText(kbp::Error::NoMemory)); break;
  }
  return false;
}

bool CompressRows::CommitHeadRow(size_t index) {
  Row& row = RowAt(index);
  if (row.stopped) return false;
  if (row.file && !row.direct) {
    row.offset = archiveEnd_;
    if (!CopySpill(row)) return false;
  }
  row.spill.reset();
  CommittedRow committed;
  if (row.leftOut) {
    committed.kind = CommittedRow::LeftOut;
    committed.message = row.message;
  } else if (row.file) {
    committed.kind = CommittedRow::File;
    committed.offset = row.offset;
    committed.size = row.size;
    committed.stored = row.stored;
    committed.ratio = row.ratio;
    committed.changedWhileRead = row.changedWhileRead;
    kbp::AddFileLine(index_, row.listed.caption, row.offset, row.size, row.stored,
                     frontEnd_.RatioText(row.ratio));
  } else {
    committed.kind = CommittedRow::Folder;
    kbp::AddFolderLine(index_, row.listed.caption);
  }
  if (committed.kind != CommittedRow::LeftOut) {
    EntryRecords records;
    if (settings_.extensionBlock && frontEnd_.RowRecords(index, &records))
      AddEntryRecords(static_cast<uint32_t>(lines_), records, &extensions_);
    if (settings_.extensionBlock && !row.pieceMap.empty())
      extensions_.AddPieces(static_cast<uint32_t>(lines_), row.pieceMap.data(),
                            row.pieceMap.size());
    row.pieceMap.Release();
    ++lines_;
  }
  frontEnd_.RowCommitted(index, committed);
  return true;
}

bool CompressRows::FinishAfterLastRow() {
  if (!index_) index_ = std::make_unique<kbp::StringList>();
  if (settings_.appendIndex) {
    kbp::ByteBuffer tail;
    if (kbp::Error e = kbp::BuildArchiveTail(
            *index_, settings_.extensionBlock ? &extensions_ : nullptr, &tail);
        e != kbp::Error::None) {
      Fail(frontEnd_.IndexFailureText(e));
      return false;
    }
    if (SystemCode e = WriteArchive(tail.data(), tail.size())) {
      Fail(frontEnd_.WriteFailureText(false, e));
      return false;
    }
  }
  return frontEnd_.ArchiveWritten();
}

// A row's block goes straight into the archive once the row is the head, and a whole file's one
// call runs to its end whatever comes meanwhile: a run that stops may find the head row ended,
// its block appended, but not committed. That block goes, as the block of a row stopped half-way
// does.
void CompressRows::CutUncommittedHead() {
  const size_t head = Head();
  if (head >= rows_.size()) return;
  const Row& row = *rows_[head];
  if (!row.direct || archiveEnd_ == row.offset) return;
  archiveEnd_ = row.offset;
  if (SystemCode e = archive_.CutTo(row.offset)) Fail(frontEnd_.WriteFailureText(false, e));
}

void CompressRows::PutEnding() {
  if (!Finished()) CutUncommittedHead();
  CompressEnding ending;
  ending.archiveBytes = archiveEnd_;
  if (Failed()) {
    ending.kind = CompressEnding::Failed;
    ending.failure = Failure();
  } else if (Finished()) {
    ending.kind = CompressEnding::Finished;
  } else {
    ending.kind = CompressEnding::Cancelled;
    // The head stops where the cancel found it (a commit under way ends first).
    const size_t head = Head();
    if (head < rows_.size() && rows_[head]->file) ending.cancelledRowBytes = rows_[head]->stored;
  }
  frontEnd_.Ended(ending);
}

}  // namespace engine
