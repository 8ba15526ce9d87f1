// The main form's window: its controls and their layout, its messages, and its teardown.
#include "uMainForm.h"

#include <commctrl.h>

#include "ErrorText.h"
#include "Messages.h"
#include "res/resource.h"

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
// No caption bar and no sizing border: the frame is the form's own (see uMainForm_Frame.cpp).
constexpr DWORD kFormStyle =
    WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// The window class's icons; shared, so the system keeps them for as long as the program runs.
HICON LoadMainIcon(int size) {
  return static_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_MAIN),
                                         IMAGE_ICON, size, size, LR_DEFAULTCOLOR | LR_SHARED));
}

}  // namespace

TfrmExtracter::TfrmExtracter(UserSeam& seam, bool quitOnDestroy)
    : seam_(seam), quitOnDestroy_(quitOnDestroy) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&icc);
  ClassInfo cls{"kbpArchiverForm"};
  cls.icon = LoadMainIcon(32);
  cls.smallIcon = LoadMainIcon(16);
  cls.background = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  CreateOwn(cls, kFormTitle, kFormStyle, 0,
            {kStartLeft, kStartTop, kClientWidth + 2 * kFrame, kClientHeight + 2 * kFrame},
            application_.hwnd());
  if (!hwnd()) throw AppError("Cannot create the main window. " + SysErrorMessage(::GetLastError()));
  application_.SetMainForm(hwnd());
  seam_.SetOwner(hwnd());
  CreateControls();
  Layout();
  FormResize();
  ShowPage(0);
}

TfrmExtracter::~TfrmExtracter() {
  closing_ = true;
  if (hwnd()) ::DestroyWindow(hwnd());
  // The window is gone, so a report a worker still sends fails at once; wait for them all.
  StopWorkersForTeardown();
  seam_.SetOwner(nullptr);
}

void TfrmExtracter::CreateControls() {
  graphics_.SetWindow(hwnd());
  CreateTitleStrip();

  graphics_.Add(pb1);
  pb1.SetFont(FormFont());
  pb1.SetBounds(0, kClientHeight - kGaugeHeight, kClientWidth, kGaugeHeight);

  list.Create(hwnd(), 0, kStripHeight, kClientWidth, 470);
  ::SendMessageA(list.hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(FormFont()), FALSE);
  list.AddColumn(kColumnPath, 450);
  list.AddColumn(kColumnSize, 120, true);
  list.SetFixedColor(controls::clWhite);
  list.SetActiveFixedColor(controls::clBtnFace);
  list.SetActiveColumnHdr(-1);
  list.SetActiveFileDrop(true);
  list.OnFileDrop = [this](controls::ListView* sender, const WideList& names) {
    listFileDrop(sender, names);
  };

  PageControl1.Create(hwnd(), 0, 490, kClientWidth, kPagesHeight);
  PageControl1.AddPage(TabSheet1);
  Panel1.Create(TabSheet1.hwnd(), 0, 0, 575, 31);
  TabSheet1.SetFillChild(Panel1.hwnd());
  btnDoCompress.Create(Panel1.hwnd(), kCaptionCompress, 8, 3, 75, 25);
  btnCancelCompress.Create(Panel1.hwnd(), kCaptionCancelCompress, 88, 3, 75, 25);
  btnMaker.Create(Panel1.hwnd(), kCaptionMaker, 168, 3, 97, 25);

  PageControl1.AddPage(TabSheet2);
  Panel2.Create(TabSheet2.hwnd(), 0, 0, 575, 31);
  TabSheet2.SetFillChild(Panel2.hwnd());
  btnDoDecompress.Create(Panel2.hwnd(), kCaptionExtract, 330, 3, 75, 25, false);
  btnCancelDecompress.Create(Panel2.hwnd(), kCaptionCancelExtract, 172, 3, 97, 25);
  btn1.Create(Panel2.hwnd(), kCaptionAnalyse, 4, 3, 153, 25);

  btnDoCompress.OnClick = [this] { btnDoCompressClick(&btnDoCompress); };
  btnCancelCompress.OnClick = [this] { btnCancelCompressClick(&btnCancelCompress); };
  btnMaker.OnClick = [this] { btnMakerClick(&btnMaker); };
  btn1.OnClick = [this] { btn1Click(&btn1); };
  btnDoDecompress.OnClick = [this] { btnDoDecompressClick(&btnDoDecompress); };
  btnCancelDecompress.OnClick = [this] { btnCancelDecompressClick(&btnCancelDecompress); };
  list.OnDblClick = [this] { listDblClick(&list); };
}

// The strip and the gauge keep the full width at the top and the bottom, the page control
// stands on the gauge, and the list fills what is left between the strip and the pages.
void TfrmExtracter::Layout() {
  RECT rc;
  ::GetClientRect(hwnd(), &rc);
  const int w = rc.right, h = rc.bottom;
  int listHeight = h - kStripHeight - kPagesHeight - kGaugeHeight;
  if (listHeight < 0) listHeight = 0;
  Image1.SetBounds(0, 0, w, kStripHeight);
  pb1.SetBounds(0, h - kGaugeHeight, w, kGaugeHeight);
  ::MoveWindow(list.hwnd(), 0, kStripHeight, w, listHeight, TRUE);
  ::MoveWindow(PageControl1.hwnd(), 0, h - kGaugeHeight - kPagesHeight, w, kPagesHeight, TRUE);
}

void TfrmExtracter::ShowPage(int index) { PageControl1.SetActivePage(index == 1 ? 1 : 0); }

LRESULT TfrmExtracter::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT answer = 0;
  if (graphics_.HandleMessage(msg, wp, lp, &answer)) return answer;
  if (OnFrameMessage(msg, wp, lp, &answer)) return answer;
  switch (msg) {
    case WM_SIZE:
      Layout();
      FormResize();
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
    case kMsgReport:
      RunReports(reinterpret_cast<WorkerThread*>(wp));
      return 0;
    case kMsgProgress:
      OnProgress(static_cast<int>(wp), static_cast<uint32_t>(lp));
      return 0;
    case kMsgWorkerEnded:
      finishedWorkers_.FreeEnded();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
  }
  return DefaultProc(msg, wp, lp);
}

// ---- The worker boundary (see WorkerThread.h) ----

void TfrmExtracter::RunReports(WorkerThread* worker) {
  // Rows of small files report again within a moment, often while this thread still finishes
  // the row before: such a report, taken here, spares the round trips through the window
  // server that a posted one costs. For a sixtieth of a second at most, so that input and
  // painting keep their turn.
  runner_.WatchForReports();
  RunReport(worker);
  const DWORD start = ::GetTickCount();
  while (running_ && !closing_ && ::GetTickCount() - start < 16) {
    WorkerThread* next = runner_.WaitForReport(2);
    if (!next) break;
    RunReport(next);
  }
  runner_.StopWatchingForReports(hwnd());
  if (running_ && !closing_) LetInputAndPaintThrough();
}

void TfrmExtracter::LetInputAndPaintThrough() {
  // The queue hands out posted messages before input and painting, and in a run of small rows
  // the next report is always posted already: without this the window would neither paint
  // nor take a click (the cancel button) until the run ends.
  if (!(HIWORD(::GetQueueStatus(QS_INPUT | QS_PAINT)) & (QS_INPUT | QS_PAINT))) return;
  MSG msg;
  for (int i = 0; i < 64 && !closing_ &&
                  ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT | PM_QS_PAINT);
       ++i) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

void TfrmExtracter::RunReport(WorkerThread* worker) {
  // Nothing is there for a report that was dropped at teardown or taken already; the worker
  // pointer is not touched then.
  const std::function<void()>* report = runner_.TakeReport(worker);
  if (!report) return;
  // Reports of workers that were abandoned (an error ended their run) or that arrive while the
  // window goes are not run; their workers are let go.
  if (closing_ || worker != CurrentWorker()) {
    runner_.FinishReport();
    return;
  }
  ++reportDepth_;
  // The worker is done with its input: its memory serves the next row.
  pool_.Give(worker->TakeSource());
  try {
    // Messages of the previous row come first.
    ShowHeldMessages();
    (*report)();
  } catch (...) {
    std::string text = CurrentExceptionText();
    AbortRun();
    ShowErrorText(seam_, text);
  }
  --reportDepth_;
  // The worker goes on to its end, and the next one (started in the report) to its work,
  // while this thread finishes the row.
  runner_.FinishReport();
  RetireFinishedWorker(worker);
  try {
    RunDeferredWork();
  } catch (...) {
    std::string text = CurrentExceptionText();
    AbortRun();
    ShowHeldMessages();
    ShowErrorText(seam_, text);
  }
}

void TfrmExtracter::DeferAfterReport(std::unique_ptr<kbp::ByteBuffer> output,
                                     std::function<void(const kbp::ByteBuffer&)> work) {
  // Registered as a report's last act and run by RunReport right after it, so at most one is
  // ever pending, and rows finish in order.
  deferredOutput_ = std::move(output);
  deferredWork_ = std::move(work);
}

void TfrmExtracter::RunDeferredWork() {
  if (!deferredWork_) return;
  auto work = std::move(deferredWork_);
  auto output = std::move(deferredOutput_);
  deferredWork_ = nullptr;
  work(*output);
  pool_.Give(std::move(output));
}

void TfrmExtracter::ShowRunMessage(const std::string& text) {
  if (closing_) return;
  if (CurrentWorker() && reportDepth_ == 0) {
    heldMessages_.push_back(text);
  } else {
    seam_.ShowMessage(text);
  }
}

void TfrmExtracter::ShowHeldMessages() {
  std::vector<std::string> held;
  held.swap(heldMessages_);
  for (const std::string& text : held) seam_.ShowMessage(text);
}

WorkerThread* TfrmExtracter::CurrentWorker() const {
  if (FCompressThread) return FCompressThread.get();
  return FDecompressThread.get();
}

void TfrmExtracter::OnProgress(int percent, uint32_t serial) {
  WorkerThread* current = CurrentWorker();
  if (running_ && current && current->Serial() == serial) pb1.SetProgress(percent);
}

void TfrmExtracter::RetireFinishedWorker(WorkerThread* worker) {
  if (FCompressThread && FCompressThread.get() == worker)
    finishedWorkers_.Retire(std::move(FCompressThread));
  if (FDecompressThread && FDecompressThread.get() == worker)
    finishedWorkers_.Retire(std::move(FDecompressThread));
}

void TfrmExtracter::AbortRun() {
  // A worker that may still run keeps its output stream until it has ended; its report, if it
  // comes, is not run.
  if (WorkerThread* current = CurrentWorker()) current->Terminate();
  if (FCompressThread) finishedWorkers_.Retire(std::move(FCompressThread), std::move(FWorkStream));
  if (FDecompressThread)
    finishedWorkers_.Retire(std::move(FDecompressThread), std::move(FWorkStream));
  FWorkStream.reset();
  FArchiveStream.reset();
  prefetch_.Clear(pool_);
  running_ = false;
  singleEntry_ = false;
}

void TfrmExtracter::StopWorkersForTeardown() {
  if (WorkerThread* current = CurrentWorker()) current->Terminate();
  // Inside a report the reporting worker waits for this thread: it is waited for later, when
  // the form object goes.
  if (reportDepth_ > 0) return;
  runner_.DiscardReports();
  if (WorkerThread* current = CurrentWorker()) {
    current->WaitForEnd();
    RetireFinishedWorker(current);
  }
  FWorkStream.reset();
  finishedWorkers_.FreeAll();
}

void TfrmExtracter::OnDestroy() {
  closing_ = true;
  StopWorkersForTeardown();
  running_ = false;
  if (quitOnDestroy_) ::PostQuitMessage(0);
}

}  // namespace archiver
