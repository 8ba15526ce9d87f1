// A compression run of the archiver: the engine's compression (engine/CompressRows.h: rows in
// order on every worker, large files shared in pieces, spills, the index and the trailer) with
// the archiver's front end: the files through win32/, the texts of the rows and the boxes to the
// window's inbox, the gauge following the head row, and the self-extractor when one was asked
// for. Memory and the limits are the engine's defaults (CompressSettings). The archive always
// has the extension block: each entry's time and attributes (a file's read from the handle its
// bytes are read through, a folder's when its line is recorded) and its real name where the
// caption is a substitute.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archiver/runs/EngineFiles.h"
#include "archiver/runs/Run.h"
#include "engine/CompressRows.h"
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
  std::string realName;  // where the caption is a substitute: the real path, UTF-8 with '/'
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

class CompressRun : public Run, private engine::CompressFrontEnd {
 public:
  // Creates the archive (replacing a file of that name); throws AppError when it cannot.
  CompressRun(CompressSettings settings, std::vector<CompressEntry> entries);
  ~CompressRun() override;

  // Rows dropped during the run; false when the run has passed its last row already (they are
  // then not compressed).
  bool Add(std::vector<CompressEntry> entries);

  // After Join: the archive's bytes (blocks, and index and trailer when it finished).
  int64_t ArchiveBytes() const { return rows_.ArchiveBytes(); }

 private:
  // A row: its entry, and the time and attributes of its file as it was opened (written by the
  // row's worker, read with the token after the row is done).
  struct Row {
    explicit Row(CompressEntry e) : entry(std::move(e)) {}
    CompressEntry entry;
    bool stamped = false;
    uint64_t time = 0;
    uint32_t attributes = 0;
  };

  engine::OrderedRun& Engine() override { return rows_; }
  Row& RowAt(size_t row);
  const CompressEntry& EntryAt(size_t row) { return RowAt(row).entry; }

  Opened OpenRow(size_t row) override;
  std::unique_ptr<engine::ScratchFile> MakeScratch(size_t row, engine::SystemCode* error) override;
  void RowStarted(size_t row) override;
  void RowProgress(size_t row, int64_t consumed, int64_t total) override;
  std::string ReadFailureText(size_t row, engine::SystemCode code) override;
  std::string WriteFailureText(bool scratch, engine::SystemCode code) override;
  Verdict DeflateFailed(size_t row, kbp::Error error) override;
  std::string IndexFailureText(kbp::Error error) override;
  std::string RatioText(float rate) override;
  bool RowRecords(size_t row, engine::EntryRecords* records) override;
  void RowCommitted(size_t row, const engine::CommittedRow& committed) override;
  bool ArchiveWritten() override;
  void Ended(const engine::CompressEnding& ending) override;
  std::string ExceptionText(const std::string& fallback) override;

  CompressSettings settings_;
  std::wstring folder_;  // of the archive, with its trailing backslash
  win::File archive_;
  ArchiveHandle archiveFile_;
  std::vector<std::unique_ptr<Row>> entries_;  // grows under the rows' lock
  size_t leftOut_ = 0;  // files that could not be compressed; with the token
  engine::CompressRows rows_;  // last: it goes first, its workers joined
};

}  // namespace archiver
