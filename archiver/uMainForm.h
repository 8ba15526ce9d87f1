// The main form of the archiver: the entry list (the rows of its list view), the compression
// and extraction pipelines that walk those rows, and the controls they need.
//
// The form's work is split by concern:
//   uMainForm.cpp             window, controls, layout, messages, teardown
//   uMainForm_EntryList.cpp   the drop handler that fills the entry list
//   uMainForm_Compress.cpp    the compression pipeline and BuildSelfExtractor
//   uMainForm_Extract.cpp     listing an archive and the extraction pipeline
// Everything the user is shown or asked goes through the UserSeam; the worker threads meet
// the form only as WorkerThread.h describes.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "BufferPool.h"
#include "FormControls.h"
#include "GaugeStandIn.h"
#include "UserSeam.h"
#include "WorkerThread.h"
#include "archive/ByteBuffer.h"
#include "archive/EasyFunc.h"
#include "EntryList/FindAllFiles.h"
#include "controls/ListView.h"
#include "archive/IndexReader.h"
#include "uCompressThread.h"
#include "uDecompressThread.h"
#include "win32/File.h"
#include "win32/Window.h"

namespace archiver {

// The entry list's control. It becomes the file-drop list view (controls::TListViewEx) when that
// control lands: change this line.
using EntryListView = controls::ListView;
// The progress gauge. It becomes controls::TGauge when that control lands: change this line.
using Gauge = GaugeStandIn;

// Positions of the sub-items of an entry row.
enum EntrySubItem : size_t {
  kSubSize = 0,        // size text; "-" marks a folder
  kSubSource = 1,      // full path on disk (rows of a drop)
  kSubStatus = 2,      // status text
  kSubOffset = 3,      // block offset (rows of an index)
  kSubStored = 4,      // stored size (rows of an index)
};

class TfrmExtracter : public win::Window, private CompressReports, private DecompressReports {
 public:
  // Creates the window hidden, with all its controls, on the compression page. With
  // `quitOnDestroy` the message loop of the thread ends when the window is destroyed.
  TfrmExtracter(UserSeam& seam, bool quitOnDestroy);
  ~TfrmExtracter() override;

  // Controls.
  EntryListView list;
  Gauge pb1;
  Page TabSheet1;
  Page TabSheet2;
  PushButton btnDoCompress;
  PushButton btnCancelCompress;
  PushButton btnMaker;
  PushButton btn1;
  PushButton btnCancelDecompress;
  PushButton btnDoDecompress;

  // Shows page 0 (compression buttons) or page 1 (extraction buttons).
  void ShowPage(int index);
  int ActivePage() const { return activePage_; }

  // Entry list.
  void listFileDrop(win::Window* Sender, const StringList& DropFileList);

  // Compression pipeline.
  void btnDoCompressClick(win::Window* Sender);
  void btnMakerClick(win::Window* Sender);
  void btnCancelCompressClick(win::Window* Sender);
  void CompressNextItem();
  void CompressItemDone() override;
  void CompressCancelled() override;
  // Writes the self-extractor for the archive at `archivePath`: the stub "start.dat" from the
  // archiver's folder, the archive (from `archive` when given, else read from the path), the
  // stub length. Throws AppError on failure and then leaves no output file behind.
  void BuildSelfExtractor(const std::string& archivePath, const win::File* archive = nullptr);

  // Listing and extraction pipeline.
  void btn1Click(win::Window* Sender);
  void btnDoDecompressClick(win::Window* Sender);
  void btnCancelDecompressClick(win::Window* Sender);
  void DecompressNextItem();
  void DecompressItemDone() override;
  void DecompressCancelled() override;
  // Extracts the double-clicked row of a listed archive on its own, when no run is in progress.
  void listDblClick(win::Window* Sender);

  // True while a compression or extraction run is in progress.
  bool Running() const { return running_; }

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void CreateControls();
  void Layout();
  void OnDestroy();

  // Worker boundary (see WorkerThread.h).
  void RunReport(WorkerThread* worker, const std::function<void()>& report);
  void OnProgress(int percent, uint32_t serial);
  void RetireFinishedWorker(WorkerThread* worker);
  WorkerThread* CurrentWorker() const;
  void StopWorkersForTeardown();

  // Compression.
  void CompressFailed() override;
  // Starts the worker for a file row; false when the file cannot be loaded (the error has then
  // been shown and the row is left out of the archive).
  bool StartCompressWorker(size_t row, const std::string& path);
  void FinishArchive();
  void WriteArchive(const void* data, size_t size);
  // Ends the current run after an error: workers asked to stop, archive closed.
  void AbortRun();

  // Listing and extraction.
  void DecompressFailed() override;
  // Opens FArchiveName for reading and finds its index; throws AppError (archive closed) when
  // it is no archive.
  void OpenArchiveForReading();
  // Fills the list from the index text; throws at a line it cannot list (rows so far stay).
  void ListIndex(const kbp::ByteBuffer& text);
  // Checks every file row's block against the file before anything is extracted.
  void CheckBlocks();
  // Starts the worker for a file row; false when the row was passed over (its path refused).
  bool StartDecompressWorker(size_t row);
  void ExtractFolderRow(size_t row);
  // Goes on after a row: the next row, or the end of the run.
  void DecompressGoOn();
  void FinishExtraction();
  std::string TargetPath(size_t row) const;
  // The message for a folder that was not created (or a path that was refused).
  void ReportFolderNotCreated(const std::string& path);

  // Entry list.
  void AddDroppedPaths(const StringList& paths, std::string* failures);
  void AddDroppedRow(const std::string& path, size_t baseLength, std::string* failures);

  UserSeam& seam_;
  bool quitOnDestroy_;
  int activePage_ = 0;
  bool running_ = false;
  bool closing_ = false;
  int reportDepth_ = 0;

  // Pipeline state.
  std::string FArchiveName;
  std::unique_ptr<win::File> FArchiveStream;
  std::unique_ptr<kbp::ByteBuffer> FWorkStream;
  std::unique_ptr<kbp::StringList> FIndexLines;
  WorkerRunner runner_;  // outlives every worker below
  std::unique_ptr<TCompressThread> FCompressThread;
  std::string FExtractDir;
  kbp::IndexLocation where_;  // of the archive being read
  std::vector<int64_t> sizeHints_;  // uncompressed sizes of the rows listed from the index
  bool singleEntry_ = false;  // the run extracts the double-clicked row only
  std::unique_ptr<TDecompressThread> FDecompressThread;
  size_t FCurrentIndex = 0;
  bool FMakeSelfExtractor = false;

  WorkerYard finishedWorkers_;
  BufferPool pool_;
};

}  // namespace archiver
