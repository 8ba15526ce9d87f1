// The archiver's main window: the entry list (the rows of its list view), the compression and
// extraction pages whose buttons start runs over those rows, and the borderless frame around
// them.
//
// The window's work is split by concern:
//   MainWindow.cpp        window, controls, layout, messages, the run's events, teardown
//   BorderlessFrame.cpp   the frame: title strip, hit test, sizing, moving, minimising
//   DroppedRows.cpp       the drop handler that fills the entry list
//   CompressionPage.cpp   starting and cancelling a compression
//   ExtractionPage.cpp    listing an archive, starting and cancelling an extraction
//   Startup.cpp           the start-up sequence and the command line
// Everything the user is shown or asked goes through the UserSeam. A run (CompressRun,
// ExtractRun) owns the typed entries of its work, its files and its workers; the window holds
// at most one, shows its rows and gauge and forwards clicks to it, as Run.h describes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archiver/window/ApplicationWindow.h"
#include "archiver/runs/CompressRun.h"
#include "archiver/runs/ExtractRun.h"
#include "archiver/window/PlainControls.h"
#include "archiver/text/RunTexts.h"
#include "archiver/window/UserSeam.h"
#include "archive/ByteBuffer.h"
#include "archive/IndexCodec.h"
#include "archiver/entries/DroppedEntries.h"
#include "archiver/entries/FindAllFiles.h"
#include "controls/Gauge.h"
#include "controls/GraphicControl.h"
#include "controls/EntryListView.h"
#include "controls/TitleButton.h"
#include "archive/IndexReader.h"
#include "win32/File.h"
#include "win32/Window.h"

namespace archiver {

class ShellRegistry;

// One row of the entry list. The list view's rows show these; nothing is read back from them.
struct EntryRow {
  std::string caption;  // code page 949: the entry's path in the archive
  std::wstring source;  // rows of a drop: the full path on disk
  std::string realName;  // rows of a drop whose caption is a substitute: the real path, UTF-8
  std::string sizeText;
  bool folder = false;  // rows of a drop: listed as a folder (a folder line)
  bool listed = false;  // rows of an index: `entry` holds the line
  ExtractEntry entry;
};

class MainWindow : public win::Window {
 public:
  // Creates the window hidden, with all its controls, on the compression page. With
  // `quitOnDestroy` the message loop of the thread ends when the window is destroyed.
  MainWindow(UserSeam& seam, bool quitOnDestroy);
  ~MainWindow() override;

  // Controls, in creation order. The title strip's pictures, label and buttons and the gauge
  // are windowless and drawn on the main window's own window.
  ImageControl titleStrip;
  LabelControl titleLabel;
  controls::TitleButton minimizeButton;
  controls::TitleButton maximizeButton;
  controls::TitleButton closeButton;
  ImageControl titleIcon;
  controls::Gauge gauge;
  controls::EntryListView entryList;
  PageControl pages;
  Page compressionPage;
  Page compressionButtons;
  PushButton compressButton;
  PushButton cancelCompressButton;
  PushButton selfExtractorButton;
  Page extractionPage;
  Page extractionButtons;
  PushButton extractButton;
  PushButton cancelExtractButton;
  PushButton analyseButton;

  // The system's sizing-frame metrics (SM_CXFRAME, SM_CYFRAME) that the hit test uses; start-up
  // reads them, and they stay 0 until then.
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;

  // The borderless frame (BorderlessFrame.cpp).
  // The program's first show of the window, by the command it was started with.
  void ShowAtStart(int show);
  // Keeps the minimum size and places the title buttons at the right edge.
  void OnSizeChanged();
  void OnTitleStripMouseDown(controls::MouseButton button);
  void OnMinimizeClick();
  void OnMaximizeClick();
  void OnCloseClick();

  // Shows page 0 (compression buttons) or page 1 (extraction buttons).
  void ShowPage(int index);
  int ActivePage() const { return pages.ActivePage(); }

  // Entry list. The dropped paths as the shell (or the command line) gives them.
  void OnFilesDropped(const WideList& paths);

  // Compression.
  void OnCompressClick();
  void OnSelfExtractorClick();
  void OnCancelCompressClick();

  // Listing and extraction.
  void OnAnalyseClick();
  void OnExtractClick();
  void OnCancelExtractClick();
  // Extracts the double-clicked row of a listed archive on its own, when no run is in progress.
  void OnRowDoubleClick();

  // True while a compression or extraction run is in progress (until its last event is shown).
  bool Running() const { return run_ != nullptr; }
  // The run in progress, or null.
  Run* CurrentRun() const { return run_.get(); }
  // The entry rows, as the list shows them.
  const std::vector<EntryRow>& Rows() const { return rows_; }
  // Workers per run; 0 (the default) is one per processor.
  void SetWorkerCount(size_t n) { workers_ = n; }

  // Start-up (Startup.cpp): registers the file type, prepares the borderless frame, shows the
  // compression page and acts on the process's command line. It runs once, right after the
  // constructor and before the window is first shown; an error is shown in the error box and
  // ends it, and the window opens all the same.
  void Startup();
  // The same with the given arguments (the words after the program's path) and registry.
  void Startup(const std::vector<std::wstring>& args, ShellRegistry& registry);
  const std::wstring& ArchiveName() const { return archiveName_; }
  int32_t FrameWidth() const { return frameWidth; }
  int32_t FrameHeight() const { return frameHeight; }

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

  // The run's events (see Run.h): drained on the drain timer while the run lives.
  void DrainRun();
  void ApplyRunEvent(const RunEvent& e);
  // Starts the run's workers (an error is thrown and no run starts) and drains it from now on.
  void StartRun(std::unique_ptr<Run> run);
  // The run in progress when it compresses (extracts), else null.
  CompressRun* Compression() const;
  ExtractRun* Extraction() const;
  // The run's last event was shown, or the window goes: its workers have ended or are asked to.
  void EndRun(bool abandon);

  // Compression.
  CompressEntry ToCompressEntry(const EntryRow& row) const;

  // Start-up.
  void RunStartupAction(const std::vector<std::wstring>& args);
  void MakeSelfExtractorFromArchive(const std::wstring& archivePath);
  // Listing and extraction.
  // Lists the archive's index into the rows; throws AppError at a line both programs refuse
  // (the rows so far stay) or at a block that lies outside the file.
  void ShowListing();
  // Starts an extraction of `entries`, the rows from `firstRow` on.
  void StartExtraction(std::vector<ExtractEntry> entries, size_t firstRow, bool single);
  std::wstring ExtractFolder() const;

  // Entry list.
  void AddEntryRows(const std::vector<DroppedEntry>& entries);
  // Appends a row to the entries and to the list.
  void AddRow(EntryRow row, const controls::ListItem& item);

  UserSeam& seam_;
  bool quitOnDestroy_;
  ApplicationWindow application_;  // owns the main window's window and carries the taskbar button
  controls::GraphicHost graphics_;  // draws the windowless controls, hands them the mouse

  // The run in progress: at most one.
  std::unique_ptr<Run> run_;
  size_t workers_ = 0;

  std::vector<EntryRow> rows_;

  // Pipeline state.
  std::wstring archiveName_;
  std::wstring extractFolder_;  // a full path ending in a backslash
  kbp::IndexLocation where_;  // of the archive listed
  bool listed_ = false;       // the rows are the index of archiveName_, ready to extract
  bool makeSelfExtractor_ = false;
};

}  // namespace archiver
