// An extraction run: the listed entries are written below the extraction folder, on up to one
// worker per processor, each inflating whole entries straight into their target files.
//
// Each worker claims the next row in row order. A folder row's folder is made; a file row's
// path is decoded strictly from code page 949, checked in its UTF-16 form and joined to the
// extraction folder; its block is inflated into a SafeFileWriter on the target (the folder
// made when the path is not found), to exactly the size the index gives: in one libdeflate
// call when it fits kbp::kWholeEntryBound and the process's budget, a piece at a time by its
// piece map when it was deflated in pieces, else streamed through zlib (kbp::InflateEntryTo
// with kbp::EntryInflaters). The file is written under a temporary name beside the target and
// gets the target's name only when it is committed, whole: rows end in row order. Whoever finds
// the head row done commits it (or shows why it was not written) and moves on, so messages come
// in row order and a run that is cancelled or meets a damaged entry leaves no entry behind a row
// that was not extracted.
// Rows done ahead of the head wait with their file open, at most kMaxWaiting of them, beyond
// which workers wait before claiming another row. The claiming, the head, the token and the
// limits are the engine's (engine/ExtractRows.h); this run says how to extract a row and how to
// commit it. A row that lands on the path of an earlier row not yet committed (the same path, a
// file on its way, a file above it) waits for that row: a file `a` is in place before a later
// `a\b` finds it in its way, as with one worker.
//
// Where the archive has an extension block, an entry is written under its real name where
// Windows can hold it (name by name, the index's substitute elsewhere; the real path passes the
// same checks as an index path or is not used), a file gets its time once its bytes are whole
// (before it takes its name) and its attributes (read-only, hidden, system, archive) once it has
// its name, and each folder made gets its time and attributes after the run's last row, deepest
// first, when nothing more is written into it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archiver/entries/ArchiveListing.h"
#include "archiver/runs/Run.h"
#include "archive/ExtensionBlock.h"
#include "archive/IndexReader.h"
#include "archive/WholeInflate.h"
#include "engine/ExtractRows.h"

namespace archiver {

class ReservedPartNames;

struct ExtractSettings {
  std::wstring archivePath;
  std::wstring extractFolder;  // full path ending in '\'
  kbp::IndexLocation where;
  size_t workers = 0;          // 0: one per processor
  // A single double-clicked row: no end box, no Explorer, the window stays. Its events carry
  // `firstRow` as their row.
  bool single = false;
  size_t firstRow = 0;
};

class ExtractRun : public Run, private engine::ExtractFrontEnd {
 public:
  static constexpr size_t kMaxWaiting = 32;

  ExtractRun(ExtractSettings settings, std::vector<ExtractEntry> entries);
  ~ExtractRun() override;

 private:
  struct Row;
  class TargetSink;
  class ArchiveReader;
  class Worker;

  engine::OrderedRun& Engine() override { return rows_; }
  std::unique_ptr<engine::ExtractWorker> NewWorker() override;
  void ExtractRow(Row& row, kbp::EntryInflaters& inflater, ArchiveReader& archive);
  // With the token: puts the row's file under its name for good, or shows why it was not
  // written; a damaged entry ends the run.
  bool CommitRow(size_t index) override;
  // Where a row lands: its path's components as NTFS compares them (each code unit upper-cased),
  // so that rows meeting on one path end as in row order (engine/OrderedRun.h).
  bool PlaceOf(size_t index, engine::RowPlace* place) override;
  void Ended(const engine::ExtractEnding& ending) override;
  std::string ExceptionText(const std::string& fallback) override;
  // The path of a row as the boxes show it: the extraction folder and the entry's path.
  std::string ShownTarget(const Row& row) const;
  // After the last row: the time and attributes of each folder made by the rows committed.
  void StampFolders(size_t committed);

  ExtractSettings settings_;
  std::string shownFolder_;  // the extraction folder in code page 949

  std::vector<std::unique_ptr<Row>> rows_list_;  // fixed from the start
  // Names no temporary file may take: the entries' own names that end in ".part".
  std::unique_ptr<ReservedPartNames> partNames_;
  size_t notExtracted_ = 0;  // with the token
  engine::ExtractRows rows_;  // last: it goes first, its workers joined
};

}  // namespace archiver
