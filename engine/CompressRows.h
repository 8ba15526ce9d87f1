// A compression: rows (files and folders) become one archive, on up to one worker per
// processor. The front end (the archiver's window, kbp's console) opens the files, makes the
// scratch files and says what the user sees, through CompressFrontEnd; everything else is here.
//
// Each worker claims the next row, in row order, and deflates that whole file: libdeflate at the
// run's level (9 unless the front end asks for another), a file below the piecing threshold read
// whole and deflated in one call. Blocks are
// appended to the archive strictly in row order, so the archive is byte for byte the one a
// single worker writes. The row whose block is next in the archive is the head. Its worker holds
// the archive (the token, OrderedRun.h) and appends each piece as it comes; a worker ahead of
// the head keeps its output in a Spill (memory, then a scratch file) that is appended when the
// head reaches its row. Whoever holds the token when a row ends moves the head on: it appends
// the spilled blocks of rows already done, records the index lines (folder rows too), tells the
// front end (RowCommitted), and stops at a row still being deflated, whose worker takes the
// token over at its next piece. After the last row the token holder writes the index block and
// the trailer (unless the front end writes them itself), and the front end finishes its output.
//
// A large file (one that kbp::PiecePlan pieces) is deflated as pieces that every worker can help
// with: its row's worker publishes it as a PiecedFile, which is the run's side work, and appends
// the pieces strictly in order through a kbp::PieceJoiner into the row's output. A worker takes
// the next piece of a published file before it claims another row and instead of waiting. The
// pieces' bytes do not depend on who deflates them, so each block is the one kbp::DeflateFile
// writes for the file. A compression starts one worker per processor even for a single row.
//
// Memory: per worker one libdeflate compressor, a file below the threshold with its block, and
// at most `spillMemory` of spill in memory; rows done ahead of the head keep at most
// `aheadMemory` in memory all together, beyond which the rows a worker takes spill to their
// scratch files from their first byte. At most `maxAhead` rows wait done ahead of the head
// (each may hold a file open). A pieced file keeps at most `piecesPerWorker` pieces per worker
// handed out beyond the last one appended.
//
// Cancel: every deflater and every copy (a spill into the archive) looks at the flag before
// each piece (a whole file: before its read and before its one call). Nothing of a row that
// was not committed stays in the archive: neither a row stopped half-way nor a head row that
// ended after the cancel came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/Error.h"
#include "archive/IndexCodec.h"
#include "archive/PieceDeflater.h"
#include "archive/PiecePlan.h"
#include "archive/ExtensionBlock.h"
#include "engine/EntryRecords.h"
#include "engine/Files.h"
#include "engine/OrderedRun.h"
#include "engine/PiecedFile.h"
#include "engine/Spill.h"

namespace engine {

// One row as the front end lists it.
struct CompressRow {
  std::string caption;  // code page 949: the entry's path in the archive
  // A folder line, whatever is on disk by the time its turn comes. A row listed as a file whose
  // source can then no longer be opened as a file is left out, never a folder line.
  bool folder = false;
};

// What the head found when it reached a row.
struct CommittedRow {
  enum Kind { File, Folder, LeftOut } kind = File;
  std::string message;  // LeftOut: why
  int64_t offset = 0, size = 0, stored = 0;
  float ratio = 0;      // of the finished block to the file
  // File: its length was another once every byte of it was read (it grew or shrank meanwhile);
  // what is stored is the `size` bytes read.
  bool changedWhileRead = false;
};

struct CompressEnding {
  enum Kind { Finished, Failed, Cancelled } kind = Cancelled;
  std::string failure;       // Failed: the first failure's text
  int64_t archiveBytes = 0;  // blocks (and index and trailer when finished) written
  // Cancelled: the bytes of the head row's block as far as it was deflated, the head being the
  // first row whose block is not in the archive: a whole file's block when its one call had
  // ended (0 when the cancel came before it); a pieced file's header and the pieces appended
  // in order so far; 0 for a folder or a row not started.
  int64_t cancelledRowBytes = 0;
};

class CompressFrontEnd {
 public:
  virtual ~CompressFrontEnd() = default;

  struct Opened {
    std::unique_ptr<SourceFile> file;  // null: the row is left out
    int64_t size = -1;
    std::string leftOut;               // why, when it is
  };
  // On a worker, at the row's turn: the row's file, open for reading by position.
  virtual Opened OpenRow(size_t row) = 0;
  // The scratch file of a row's spill.
  virtual std::unique_ptr<ScratchFile> MakeScratch(size_t row, SystemCode* error) = 0;
  // The row's file is open and its deflating starts.
  virtual void RowStarted(size_t row) { (void)row; }
  // File bytes of the row deflated so far (from any worker).
  virtual void RowProgress(size_t row, int64_t consumed, int64_t total) {
    (void)row, (void)consumed, (void)total;
  }
  // Why a row is left out: its file could not be read (`code`).
  virtual std::string ReadFailureText(size_t row, SystemCode code) = 0;
  // Why the run fails: the archive (or, `scratch`, a spill's scratch file) could not be written.
  virtual std::string WriteFailureText(bool scratch, SystemCode code) = 0;
  // The deflater failed on a row's file for another reason (out of memory among them): the text,
  // and whether the row is only left out (else the run fails with the text).
  struct Verdict {
    bool leftOut = false;
    std::string text;
  };
  virtual Verdict DeflateFailed(size_t row, kbp::Error error) = 0;
  // Why the run fails: the index block could not be made.
  virtual std::string IndexFailureText(kbp::Error error) = 0;
  // The ratio field of a FILE line.
  virtual std::string RatioText(float rate);
  // With the token, in row order, for a row that got its line (CompressSettings::extensionBlock):
  // what the extension block keeps of it. False: nothing.
  virtual bool RowRecords(size_t row, EntryRecords* records) {
    (void)row, (void)records;
    return false;
  }
  // With the token, in row order.
  virtual void RowCommitted(size_t row, const CommittedRow& committed) = 0;
  // With the token, after the index and the trailer: the front end's own finish (may throw).
  // False: it stopped for the cancel flag (CancelRequested), and the run ends as cancelled.
  virtual bool ArchiveWritten() { return true; }
  // The last worker is out.
  virtual void Ended(const CompressEnding& ending) = 0;
  // Inside a catch block: the text the run fails with.
  virtual std::string ExceptionText(const std::string& fallback) { return fallback; }
};

struct CompressSettings {
  size_t workers = 0;                        // 0: one per processor
  size_t maxAhead = 1024;                    // rows done ahead of the head
  size_t aheadMemory = size_t(16) << 20;     // what they keep in memory together
  size_t spillMemory = Spill::kMemoryBytes;  // what one row ahead keeps in memory at most
  // Pieces of a large file handed out beyond the last one appended, per worker. Pieces of mixed
  // data take from a few to many milliseconds each; while the row's worker is on a slow one, the
  // others go on with the pieces behind it until the window is full. With two per worker they
  // stood idle for a tenth of the time on two workers; with six the run takes the time that the
  // core's pieces alone take.
  size_t piecesPerWorker = 6;
  bool appendIndex = true;  // the index block and the trailer after the last row
  // With appendIndex: the extension block (CompressFrontEnd::RowRecords) in front of the index.
  bool extensionBlock = false;
  // libdeflate's level for the rows' blocks (kbp::kMinLevel..kbp::kMaxLevel); the index block
  // is always written at kbp::kCompressionLevel.
  int level = kbp::kCompressionLevel;
  // False for an archive that cannot be cut back (a pipe): no row's worker appends as it goes;
  // each row goes into the archive whole, from its spill, when it is the head. A row given up
  // half-way then never reaches the archive, and only a failed or cancelled run (whose output
  // is lost anyway) leaves part of a block behind.
  bool archiveCuts = true;
  kbp::PieceLayout layout;
};

class CompressRows : public OrderedRun {
 public:
  // Appends to `archive` (empty); `rows` to start with, more may come (Add).
  CompressRows(CompressFrontEnd& frontEnd, ArchiveFile& archive, CompressSettings settings,
               std::vector<CompressRow> rows);
  ~CompressRows() override;

  // Rows added during the run (`append` grows the front end's own rows, under the rows' lock);
  // false when the run has passed its last row already (they are then not compressed).
  bool Add(std::vector<CompressRow> rows, const std::function<void()>& append);
  // The rows' lock, for a front end whose rows grow (Add) while workers read them.
  std::unique_lock<std::mutex> RowsLock() { return Lock(); }
  using OrderedRun::AtHead;
  using OrderedRun::Fail;

  // After Join: the index lines written (or to write), in row order.
  const kbp::StringList* IndexLines() const { return index_.get(); }
  int64_t ArchiveBytes() const { return archiveEnd_; }

 private:
  struct Row;
  class HeadSink;
  struct WorkerTools;
  // What deflating one row's file came to.
  struct Deflated {
    bool cancelled = false;
    SystemCode readError = 0;             // the file could not be read: why
    kbp::Error error = kbp::Error::None;  // else the deflater's error (Io: the output failed)
    float ratio = 0;
    bool changedWhileRead = false;  // the file's length changed while it was read
    // The block's bytes. Cancelled: 0 for a whole file (stopped before its one call); a pieced
    // file's stream so far (the header and the pieces appended).
    int64_t stored = 0;
    kbp::ByteBuffer pieceMap;  // a pieced file's map (record 5 of the extension block)
  };

  void WorkerMain() override;
  // Asked once the whole file was read.
  static bool ChangedWhileRead(SourceFile& file, int64_t size);
  size_t WorkRow(size_t index, bool memoryToSpare, WorkerTools& tools);
  // A file below the piecing threshold: read whole and deflated by libdeflate in one call.
  Deflated DeflateWhole(size_t index, SourceFile& file, int64_t total, HeadSink& sink,
                        WorkerTools& tools);
  Deflated DeflatePieces(size_t index, std::unique_ptr<SourceFile> file,
                         const kbp::PiecePlan& plan, kbp::ByteSink& sink,
                         kbp::PieceDeflater& deflater);
  // Side work: one piece of the first published file (in row order) that has one to hand out.
  void HelpWithPieces(kbp::PieceDeflater& deflater);
  bool SideWorkWaitingLocked() const override;
  bool RowsShareWork() const override { return true; }
  // Ends a row that did not come through: nothing of it stays in the archive.
  void GiveUpRow(size_t index, Row& row, const Deflated& result, const HeadSink& sink);
  bool CommitHeadRow(size_t index) override;
  // With the token: appends to the archive; 0 or the system's code.
  SystemCode WriteArchive(const void* data, size_t n);
  // With the token: a row's spill into the archive, looking at the cancel flag between pieces.
  bool CopySpill(Row& row);
  bool FinishAfterLastRow() override;
  void CutUncommittedHead();
  void PutEnding() override;
  std::string ExceptionText() override;
  Row& RowAt(size_t index);

  CompressFrontEnd& frontEnd_;
  ArchiveFile& archive_;
  const CompressSettings settings_;
  std::vector<std::unique_ptr<Row>> rows_;              // grows under the lock
  std::vector<std::shared_ptr<PiecedFile>> pieced_;     // published, under the lock
  int64_t archiveEnd_ = 0;                              // with the token
  std::unique_ptr<kbp::StringList> index_;              // with the token
  size_t lines_ = 0;                                    // with the token
  kbp::ExtensionWriter extensions_;                     // with the token
};

}  // namespace engine
