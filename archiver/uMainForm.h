// The main form of the archiver: the entry list (the rows of its list view), the compression
// and extraction pipelines that walk those rows, and the controls they need.
//
// The form's work is split by concern:
//   uMainForm.cpp             window, controls, layout, messages, teardown
//   uMainForm_Frame.cpp       the borderless frame: title strip, hit test, sizing, moving
//   uMainForm_EntryList.cpp   the drop handler that fills the entry list
//   uMainForm_Compress.cpp    the compression pipeline and BuildSelfExtractor
//   uMainForm_Create.cpp      FormCreate: the start-up sequence and the command line
//   uMainForm_Extract.cpp     listing an archive and the extraction pipeline
// Everything the user is shown or asked goes through the UserSeam; the worker threads meet
// the form only as WorkerThread.h describes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ApplicationWindow.h"
#include "BufferPool.h"
#include "FilePrefetch.h"
#include "FormControls.h"
#include "UserSeam.h"
#include "WorkerThread.h"
#include "archive/ByteBuffer.h"
#include "archive/EasyFunc.h"
#include "EntryList/DroppedEntries.h"
#include "EntryList/FindAllFiles.h"
#include "controls/Gauge.h"
#include "controls/GraphicControl.h"
#include "controls/ListviewEx.h"
#include "controls/SkinSystemBtn.h"
#include "archive/IndexReader.h"
#include "archive/ReadAhead.h"
#include "uCompressThread.h"
#include "uDecompressThread.h"
#include "win32/File.h"
#include "win32/Window.h"

namespace archiver {

class ShellRegistry;

// The entry list's control and the progress gauge.
using EntryListView = controls::TListViewEx;
using Gauge = controls::TGauge;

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

  // Controls, in creation order. The title strip's pictures, label and buttons and the gauge
  // are windowless and drawn on the form's own window.
  ImageControl Image1;
  LabelControl Label1;
  controls::TSkinSystemBtn btn_min;
  controls::TSkinSystemBtn btn_max;
  controls::TSkinSystemBtn btn_close;
  ImageControl Image2;
  Gauge pb1;
  EntryListView list;
  PageControl PageControl1;
  Page TabSheet1;
  Page Panel1;
  PushButton btnDoCompress;
  PushButton btnCancelCompress;
  PushButton btnMaker;
  Page TabSheet2;
  Page Panel2;
  PushButton btnDoDecompress;
  PushButton btnCancelDecompress;
  PushButton btn1;

  // The system's sizing-frame metrics (SM_CXFRAME, SM_CYFRAME) that the hit test uses; start-up
  // reads them, and they stay 0 until then.
  int32_t FFrameWidth = 0;
  int32_t FFrameHeight = 0;

  // The borderless frame (uMainForm_Frame.cpp).
  // The program's first show of the form, by the command it was started with.
  void ShowAtStart(int show);
  void FormResize();
  void Image1MouseDown(win::Window* Sender, controls::MouseButton Button);
  void btn_minClick(win::Window* Sender);
  void btn_maxClick(win::Window* Sender);
  void btn_closeClick(win::Window* Sender);

  // Shows page 0 (compression buttons) or page 1 (extraction buttons).
  void ShowPage(int index);
  int ActivePage() const { return PageControl1.ActivePage(); }

  // Entry list. The dropped paths as the shell (or the command line) gives them.
  void listFileDrop(win::Window* Sender, const WideList& DropFileList);
  // The full path on disk of a row added by a drop; empty for rows listed from an index.
  const std::wstring& SourcePath(size_t row) const;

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
  void BuildSelfExtractor(const std::wstring& archivePath, const win::File* archive = nullptr);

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

  // Start-up (uMainForm_Create.cpp). The creation handler: registers the file type, prepares the
  // borderless frame, shows the compression page and acts on the process's command line. It
  // runs once, right after the constructor and before the window is first shown; an error is
  // shown in the error box and ends it, and the window opens all the same.
  void FormCreate(win::Window* Sender);
  // The same with the given arguments (the words after the program's path) and registry.
  void FormCreate(const std::vector<std::wstring>& args, ShellRegistry& registry);
  const std::wstring& ArchiveName() const { return FArchiveName; }
  int32_t FrameWidth() const { return FFrameWidth; }
  int32_t FrameHeight() const { return FFrameHeight; }

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void CreateControls();
  void Layout();
  void OnDestroy();

  // The borderless frame.
  void CreateTitleStrip();
  LRESULT OnNcHitTest(UINT msg, WPARAM wp, LPARAM lp);
  void PaintFrame();
  // The messages of the frame's window habits: the application window, minimising through it,
  // and maximising within the work area. True when the message is answered.
  bool OnFrameMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* answer);
  void KeepMaximizedInWorkArea(MINMAXINFO* info);

  // Worker boundary (see WorkerThread.h).
  void RunReport(WorkerThread* worker);
  // RunReport, then the reports that follow within a moment.
  void RunReports(WorkerThread* worker);
  // Runs the input and paint messages waiting behind the posted reports.
  void LetInputAndPaintThrough();
  void OnProgress(int percent, uint32_t serial);
  void RetireFinishedWorker(WorkerThread* worker);
  WorkerThread* CurrentWorker() const;
  void StopWorkersForTeardown();
  // The part of a report that handles the finished row's output only: `work` runs over
  // `output` once the report has let its worker go, and `output` then returns to the pool.
  void DeferAfterReport(std::unique_ptr<kbp::ByteBuffer> output,
                        std::function<void(const kbp::ByteBuffer&)> work);
  // Runs the deferred work of the report just run, if it left any.
  void RunDeferredWork();
  // A message of the run; held while a worker runs outside its report (see WorkerThread.h).
  void ShowRunMessage(const std::string& text);
  void ShowHeldMessages();

  // Compression.
  void CompressFailed() override;
  // Starts the worker for a file row; false when the file cannot be loaded (the error has then
  // been shown and the row is left out of the archive).
  bool StartCompressWorker(size_t row, const std::wstring& path);
  // Walks the rows from FCurrentIndex (folder rows get their index lines) up to the next file
  // row whose worker starts; false when the rows ran out first.
  bool StartNextCompressWorker();
  void FinishArchive();
  void WriteArchive(const void* data, size_t size);
  // Reads the file of the next file row after the current one ahead (FilePrefetch).
  void PrefetchNextFile();
  // Ends the current run after an error: workers asked to stop, archive closed.
  void AbortRun();

  // Start-up.
  void RunStartupAction(const std::vector<std::wstring>& args);
  void MakeSelfExtractorFromArchive(const std::wstring& archivePath);
  // The stub "start.dat" from the archiver's folder, open for reading; *stubPath is its path.
  // Throws AppError when it cannot be opened.
  win::File OpenStub(std::wstring* stubPath);
  // Writes the self-extractor of `archivePath` from the open stub (see BuildSelfExtractor).
  void WriteSelfExtractor(const win::File& stub, const std::wstring& stubPath,
                          const std::wstring& archivePath, const win::File* archive);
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
  // Walks the rows from FCurrentIndex (folder rows are created) up to the next file row whose
  // worker starts; false when the rows ran out first (or the one double-clicked row is done).
  bool StartNextDecompressWorker();
  // Makes the folder of a file row's target; false (and the message shown) when it fails.
  bool MakeEntryFolder(size_t row);
  // Writes an extracted entry to its target; a failure is shown, the run goes on.
  void WriteEntry(size_t row, const kbp::ByteBuffer& bytes);
  void FinishExtraction();
  // The row's target below the extraction folder (decoded from the caption), or false when
  // the caption is not a path that may be written there.
  bool TargetPath(size_t row, std::wstring* target) const;
  // The target as the messages show it: the extraction folder and the caption as it stands.
  std::string ShownTarget(size_t row) const;
  // The message for a folder that was not created (or a path that was refused).
  void ReportFolderNotCreated(const std::string& path);
  // A failure of the run: counted, and its box shown for the first few only.
  void NoteRunFailure(const std::function<void()>& showBox);
  // The final box of a run: `done`, and the count of what was left out when anything was.
  std::string FinalText(const char* done, const char* countLine) const;

  // Entry list.
  void AddEntryRows(const std::vector<DroppedEntry>& entries);

  UserSeam& seam_;
  bool quitOnDestroy_;
  ApplicationWindow application_;  // owns the form's window and carries the taskbar button
  controls::GraphicHost graphics_;  // draws the windowless controls, hands them the mouse
  bool running_ = false;
  bool closing_ = false;
  int reportDepth_ = 0;
  std::unique_ptr<kbp::ByteBuffer> deferredOutput_;
  std::function<void(const kbp::ByteBuffer&)> deferredWork_;
  std::vector<std::string> heldMessages_;

  // Failures of the current run (entries not extracted, files not compressed); the boxes of
  // the first kShownFailures are shown, the rest only counted.
  static constexpr size_t kShownFailures = 5;
  size_t runFailures_ = 0;

  // Pipeline state.
  std::wstring FArchiveName;
  std::vector<std::wstring> sourcePaths_;  // of the rows, by position (empty: from an index)
  std::unique_ptr<win::File> FArchiveStream;
  std::unique_ptr<kbp::ByteBuffer> FWorkStream;
  std::unique_ptr<kbp::StringList> FIndexLines;
  int64_t archiveEnd_ = 0;  // bytes of the archive being written, appended or on their way
  FilePrefetch prefetch_;
  WorkerRunner runner_;  // outlives every worker below
  std::unique_ptr<TCompressThread> FCompressThread;
  std::wstring FExtractDir;  // a full path ending in a backslash
  kbp::IndexLocation where_;  // of the archive being read
  kbp::ReadAheadCache blockCache_{1 << 20};  // its entry blocks, read a megabyte at a time
  std::vector<int64_t> sizeHints_;  // uncompressed sizes of the rows listed from the index
  bool singleEntry_ = false;  // the run extracts the double-clicked row only
  std::unique_ptr<TDecompressThread> FDecompressThread;
  size_t FCurrentIndex = 0;
  bool FMakeSelfExtractor = false;

  WorkerYard finishedWorkers_;
  BufferPool pool_;
};

}  // namespace archiver
