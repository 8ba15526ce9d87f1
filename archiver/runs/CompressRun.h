// A compression run: the entries become one archive, on up to one worker per processor.
//
// Each worker claims the next row, in row order, and compresses that whole file through the
// core (kbp::FileDeflater: read whole and deflated by libdeflate in one call). Blocks are appended to
// the archive strictly in row order, so the archive is byte for byte the one a single worker
// writes. The row whose block is next in the archive is the head. Its worker holds the archive
// (the "token") and appends each piece as it comes; a worker ahead of the head keeps its output
// in a Spill (a megabyte in memory, then a temporary file) that is appended when the head
// reaches its row. Whoever holds the token when a row ends moves the head on: it appends the
// spilled blocks of rows already done, records the index lines (folder rows too) and the row
// texts, and stops at a row still being compressed, whose worker takes the token over at its
// next piece. After the last row the token holder writes the index block and the trailer, and
// the self-extractor when one was asked for. The claiming, the head, the token and the limits
// are Run's (see Run.h); this run says how to compress a row and how to commit it.
//
// A large file (one that kbp::PiecePlan pieces: 4 MiB and more) is deflated as 2 MiB pieces
// that every worker can help with: its row's worker publishes it as a PiecedFile, which is the
// run's side work (Run.h), and appends the pieces strictly in order through a kbp::PieceJoiner
// into the row's output (the archive at the head, else its spill). A worker takes the next piece
// of a published file before it claims another row and instead of waiting. The pieces' bytes do
// not depend on who deflates them, so the archive stays the same for any number of workers and
// each block is the one kbp::DeflateFile writes. A compression starts one worker per processor
// even for a single row.
//
// Memory: per worker one libdeflate compressor (a few hundred KB), the file below the piecing
// threshold and its block (4 MiB each at most) and at most a megabyte of spill in memory; rows
// done ahead of the head keep at most kAheadMemory in memory all together, beyond which the
// rows a worker takes spill to their temporary files from their first byte. At most kMaxAhead
// rows wait done ahead of the head (each may hold a file open); beyond that workers wait before
// taking another row. A pieced file keeps at most kPiecesPerWorker pieces per worker handed out
// beyond the last one appended (each deflated piece about 2 MiB at most).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archiver/runs/PiecedFile.h"
#include "archiver/runs/Run.h"
#include "archiver/runs/Spill.h"
#include "archive/IndexCodec.h"
#include "archive/EntryCodec.h"
#include "archive/PieceDeflater.h"
#include "archive/PiecePlan.h"
#include "win32/File.h"

namespace archiver {

// One row of a compression.
struct CompressEntry {
  std::string caption;   // code page 949: the entry's path in the archive
  std::wstring source;   // the full path on disk
  std::string sizeText;  // the row's size text, which the stored size is added to
  // Listed as a folder (or as a dropped path that named nothing): a folder line, whatever is on
  // disk by the time its turn comes. A row listed as a file whose source can then no longer be
  // opened as a file is a file that could not be compressed, never a folder line.
  bool folder = false;
};

struct CompressSettings {
  std::wstring archivePath;
  bool makeSelfExtractor = false;
  std::wstring stubPath;  // "start.dat" in the archiver's folder
  size_t workers = 0;     // 0: one per processor
  // The write seam: called before each write to the archive with its position and size; a
  // non-zero system error code makes that write fail with it. Tests only.
  std::function<DWORD(int64_t position, size_t size)> writeCheck;
  // The read seam: called before each read of a source file with the file, the position and
  // the size; a non-zero system error code makes that read fail with it. Tests only (Wine does
  // not stop reads of a range locked with LockFile).
  std::function<DWORD(const std::wstring& source, int64_t position, size_t size)> readCheck;
};

class CompressRun : public Run {
 public:
  // Rows done ahead of the head keep at most this much output in memory together.
  static constexpr size_t kAheadMemory = 16 << 20;
  static constexpr size_t kMaxAhead = 1024;
  // Pieces of a large file handed out beyond the last one appended, per worker. Pieces of mixed
  // data take from a few to many milliseconds each; while the row's worker is on a slow one, the
  // others go on with the pieces behind it until the window is full. With two per worker they
  // stood idle for a tenth of the time on two workers; with six the run takes the time that the
  // core's pieces alone take (bench/run.sh, its one-file case).
  static constexpr size_t kPiecesPerWorker = 6;

  // Creates the archive (replacing a file of that name); throws AppError when it cannot.
  CompressRun(CompressSettings settings, std::vector<CompressEntry> entries);
  ~CompressRun() override;

  // Rows dropped during the run; false when the run has passed its last row already (they are
  // then not compressed).
  bool Add(std::vector<CompressEntry> entries);

  // After Join: the archive's bytes (blocks, and index and trailer when it finished).
  int64_t ArchiveBytes() const { return archiveEnd_; }

 private:
  struct Row;
  class HeadSink;
  struct WorkerTools;
  // What deflating one row's file came to.
  struct Deflated {
    bool cancelled = false;
    DWORD readError = 0;                  // the file could not be read: why
    kbp::Error error = kbp::Error::None;  // else the deflater's error (Io: the output failed)
    float ratio = 0;                      // of the finished block to the file
    int64_t stored = 0;                   // the block's bytes
  };

  void WorkerMain() override;
  // Compresses one row (the source is a file, opened); reports failures into the row. Returns
  // what its spill keeps in memory.
  size_t CompressRow(size_t index, bool memoryToSpare, WorkerTools& tools);
  // A file below the piecing threshold: read whole and deflated in one call.
  Deflated DeflateWhole(size_t index, const win::File& file, int64_t total, kbp::ByteSink& sink,
                        const PiecedFile::ReadCheck& readCheck, WorkerTools& tools);
  // A file the plan pieces: published for every worker, its pieces appended here in order.
  Deflated DeflatePieces(size_t index, win::File file, const kbp::PiecePlan& plan,
                         kbp::ByteSink& sink, const PiecedFile::ReadCheck& readCheck,
                         kbp::PieceDeflater& deflater);
  // Side work: one piece of the first published file (in row order) that has one to hand out.
  void HelpWithPieces(kbp::PieceDeflater& deflater);
  bool SideWorkWaitingLocked() const override;
  bool RowsShareWork() const override { return true; }
  // The read seam for one source file (empty without one).
  PiecedFile::ReadCheck ReadCheckFor(const std::wstring& source) const;
  // With the token: appends the row's block (unless it was written straight in), records its
  // index line and shows its texts.
  bool CommitHeadRow(size_t index) override;
  // With the token: appends, through the write seam.
  bool WriteArchive(const void* data, size_t n);
  // With the token: the index block, the trailer, the self-extractor.
  void FinishAfterLastRow() override;
  void PutEnding() override;
  Row& RowAt(size_t index);

  CompressSettings settings_;
  std::wstring folder_;  // of the archive, with its trailing backslash
  win::File archive_;

  std::vector<std::unique_ptr<Row>> rows_;  // grows under the run's lock
  std::vector<std::shared_ptr<PiecedFile>> pieced_;  // published, under the run's lock
  size_t leftOut_ = 0;                      // files that could not be compressed
  int64_t archiveEnd_ = 0;                  // with the token
  std::unique_ptr<kbp::StringList> index_;  // with the token
};

}  // namespace archiver
