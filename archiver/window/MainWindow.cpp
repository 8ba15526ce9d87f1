// The main window: its controls and their layout, its messages, and its teardown.
#include "archiver/window/MainWindow.h"

#include <commctrl.h>

#include "archiver/text/ErrorText.h"
#include "archiver/text/Messages.h"
#include "archiver/window/res/resource.h"

namespace archiver {

namespace {

// The layout at the start size: the client area holds the 20-pixel title strip, the list (the
// only part that grows), the 41-pixel page control and the 20-pixel gauge, top to bottom.
constexpr int kClientWidth = 583;
constexpr int kClientHeight = 551;
constexpr int kFrame = 1;  // the black frame around the client area
constexpr int kStripHeight = 20;
constexpr int kPagesHeight = 41;
constexpr int kGaugeHeight = 20;
constexpr int kStartLeft = 192;
constexpr int kStartTop = 91;
// No caption bar and no sizing border: the frame is the window's own (see BorderlessFrame.cpp).
constexpr DWORD kFormStyle =
    WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// While a run lives its events are drained on this timer, fifty times a second.
constexpr UINT_PTR kDrainTimer = 1;
constexpr UINT kDrainInterval = 20;

// The window class's icons; shared, so the system keeps them for as long as the program runs.
HICON LoadMainIcon(int size) {
  return static_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_MAIN),
                                         IMAGE_ICON, size, size, LR_DEFAULTCOLOR | LR_SHARED));
}

}  // namespace

MainWindow::MainWindow(UserSeam& seam, bool quitOnDestroy)
    : seam_(seam), quitOnDestroy_(quitOnDestroy) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&icc);
  ClassInfo cls{"kbpArchiverForm"};
  cls.icon = LoadMainIcon(32);
  cls.smallIcon = LoadMainIcon(16);
  cls.background = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  CreateOwn(cls, kWindowTitle, kFormStyle, 0,
            {kStartLeft, kStartTop, kClientWidth + 2 * kFrame, kClientHeight + 2 * kFrame},
            application_.hwnd());
  if (!hwnd()) throw AppError("Cannot create the main window. " + SysErrorMessage(::GetLastError()));
  application_.SetMainWindow(hwnd());
  seam_.SetOwner(hwnd());
  CreateControls();
  Layout();
  OnSizeChanged();
  ShowPage(0);
}

MainWindow::~MainWindow() {
  if (hwnd()) ::DestroyWindow(hwnd());
  EndRun(true);
  seam_.SetOwner(nullptr);
}

void MainWindow::CreateControls() {
  graphics_.SetWindow(hwnd());
  CreateTitleStrip();

  graphics_.Add(gauge);
  gauge.SetFont(FormFont());
  gauge.SetBounds(0, kClientHeight - kGaugeHeight, kClientWidth, kGaugeHeight);

  entryList.Create(hwnd(), 0, kStripHeight, kClientWidth, 470);
  ::SendMessageA(entryList.hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(FormFont()), FALSE);
  entryList.AddColumn(kColumnPath, 450);
  entryList.AddColumn(kColumnSize, 120, true);
  entryList.SetFixedColor(controls::clWhite);
  entryList.SetActiveFixedColor(controls::clBtnFace);
  entryList.SetActiveColumnHdr(-1);
  entryList.SetActiveFileDrop(true);
  entryList.OnFileDrop = [this](controls::ListView*, const WideList& names) {
    OnFilesDropped(names);
  };

  pages.Create(hwnd(), 0, 490, kClientWidth, kPagesHeight);
  pages.AddPage(compressionPage);
  compressionButtons.Create(compressionPage.hwnd(), 0, 0, 575, 31);
  compressionPage.SetFillChild(compressionButtons.hwnd());
  compressButton.Create(compressionButtons.hwnd(), kCaptionCompress, 8, 3, 75, 25);
  cancelCompressButton.Create(compressionButtons.hwnd(), kCaptionCancelCompress, 88, 3, 75, 25);
  selfExtractorButton.Create(compressionButtons.hwnd(), kCaptionMaker, 168, 3, 97, 25);

  pages.AddPage(extractionPage);
  extractionButtons.Create(extractionPage.hwnd(), 0, 0, 575, 31);
  extractionPage.SetFillChild(extractionButtons.hwnd());
  extractButton.Create(extractionButtons.hwnd(), kCaptionExtract, 330, 3, 75, 25, false);
  cancelExtractButton.Create(extractionButtons.hwnd(), kCaptionCancelExtract, 172, 3, 97, 25);
  analyseButton.Create(extractionButtons.hwnd(), kCaptionAnalyse, 4, 3, 153, 25);

  compressButton.OnClick = [this] { OnCompressClick(); };
  cancelCompressButton.OnClick = [this] { OnCancelCompressClick(); };
  selfExtractorButton.OnClick = [this] { OnSelfExtractorClick(); };
  analyseButton.OnClick = [this] { OnAnalyseClick(); };
  extractButton.OnClick = [this] { OnExtractClick(); };
  cancelExtractButton.OnClick = [this] { OnCancelExtractClick(); };
  entryList.OnDblClick = [this] { OnRowDoubleClick(); };
}

// The strip and the gauge keep the full width at the top and the bottom, the page control
// stands on the gauge, and the list fills what is left between the strip and the pages.
void MainWindow::Layout() {
  RECT rc;
  ::GetClientRect(hwnd(), &rc);
  const int w = rc.right, h = rc.bottom;
  int listHeight = h - kStripHeight - kPagesHeight - kGaugeHeight;
  if (listHeight < 0) listHeight = 0;
  titleStrip.SetBounds(0, 0, w, kStripHeight);
  gauge.SetBounds(0, h - kGaugeHeight, w, kGaugeHeight);
  ::MoveWindow(entryList.hwnd(), 0, kStripHeight, w, listHeight, TRUE);
  ::MoveWindow(pages.hwnd(), 0, h - kGaugeHeight - kPagesHeight, w, kPagesHeight, TRUE);
}

void MainWindow::ShowPage(int index) { pages.SetActivePage(index == 1 ? 1 : 0); }

LRESULT MainWindow::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT answer = 0;
  if (graphics_.HandleMessage(msg, wp, lp, &answer)) return answer;
  if (OnFrameMessage(msg, wp, lp, &answer)) return answer;
  switch (msg) {
    case WM_SIZE:
      Layout();
      OnSizeChanged();
      return 0;
    case WM_NCCALCSIZE: {
      // The client area starts 1 pixel inside the window on every side.
      RECT* r = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
      ::InflateRect(r, -kFrame, -kFrame);
      return 0;
    }
    case WM_NCPAINT:
      PaintFrame();
      return 0;
    case WM_NCACTIVATE:
      PaintFrame();
      return TRUE;
    case WM_NCHITTEST:
      return OnNcHitTest(msg, wp, lp);
    case WM_TIMER:
      if (wp != kDrainTimer) break;
      DrainRun();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
  }
  return DefaultProc(msg, wp, lp);
}

// ---- The run (see Run.h) ----

void MainWindow::StartRun(std::unique_ptr<Run> run) {
  gauge.SetMaxValue(100);
  gauge.SetProgress(0);
  run->Start();
  run_ = std::move(run);
  ::SetTimer(hwnd(), kDrainTimer, kDrainInterval, nullptr);
}

CompressRun* MainWindow::Compression() const { return dynamic_cast<CompressRun*>(run_.get()); }
ExtractRun* MainWindow::Extraction() const { return dynamic_cast<ExtractRun*>(run_.get()); }

void MainWindow::DrainRun() {
  if (!run_) return;
  // A box shown for an event runs a message loop of its own: without the timer meanwhile, no
  // drain starts inside this one. The timer comes after painting and input, so they get their
  // turn between drains however busy the workers are.
  ::KillTimer(hwnd(), kDrainTimer);
  std::vector<RunEvent> events;
  int percent = run_->Inbox().Take(&events);
  if (percent >= 0) gauge.SetProgress(percent);
  {
    // Row texts are drawn once for the whole batch; boxes come after the rows before them
    // are drawn.
    std::unique_ptr<ListRedrawPause> pause;
    for (const RunEvent& e : events) {
      if (e.kind == RunEvent::RowText) {
        if (!pause) pause = std::make_unique<ListRedrawPause>(entryList.hwnd());
      } else {
        pause.reset();
      }
      ApplyRunEvent(e);
      if (!run_) break;  // the run ended, or the window went
    }
  }
  if (run_) ::SetTimer(hwnd(), kDrainTimer, kDrainInterval, nullptr);
}

void MainWindow::ApplyRunEvent(const RunEvent& e) {
  switch (e.kind) {
    case RunEvent::RowText:
      if (e.row < entryList.Count()) entryList.SetSubItem(e.row, e.sub, e.text);
      break;
    case RunEvent::Message:
      seam_.ShowMessage(e.text);
      break;
    case RunEvent::Error:
      seam_.ShowError(e.text);
      break;
    case RunEvent::Explorer:
      seam_.StartExplorer(e.parameters, e.folder);
      break;
    case RunEvent::Close:
      // Only a run that went through to its end closes the window: a self-extractor was made.
      if (Compression()) makeSelfExtractor_ = false;
      EndRun(false);
      seam_.CloseWindow(hwnd());
      break;
    case RunEvent::Ended:
      EndRun(false);
      break;
  }
}

void MainWindow::EndRun(bool abandon) {
  if (!run_) return;
  if (abandon) run_->Abandon();
  // After the last event the workers are on their way out; after Abandon they stop at their
  // next piece.
  run_->Join();
  run_.reset();
  listed_ = false;
  ::KillTimer(hwnd(), kDrainTimer);
}

void MainWindow::OnDestroy() {
  // Closing during a run: every worker stops at its next piece, nothing more is shown.
  EndRun(true);
  if (quitOnDestroy_) ::PostQuitMessage(0);
}

}  // namespace archiver
