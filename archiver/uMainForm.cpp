// The main form's window: its controls in a plain layout, its messages, and its teardown.
#include "uMainForm.h"

#include <commctrl.h>

#include "ErrorText.h"
#include "Messages.h"

namespace archiver {

namespace {

// The layout at the start size: a 20-pixel strip on top, the list, the button pages and the
// gauge at the bottom.
constexpr int kClientWidth = 583;
constexpr int kClientHeight = 551;
constexpr int kStripHeight = 20;
constexpr int kPagesHeight = 41;
constexpr int kGaugeHeight = 20;
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

}  // namespace

TfrmExtracter::TfrmExtracter(UserSeam& seam, bool quitOnDestroy)
    : seam_(seam), quitOnDestroy_(quitOnDestroy) {
  RECT r{0, 0, kClientWidth, kClientHeight};
  ::AdjustWindowRectEx(&r, kFormStyle, FALSE, 0);
  CreateOwn({"kbpArchiverForm", CS_DBLCLKS, ::LoadIconA(nullptr, IDI_APPLICATION), nullptr,
             reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)},
            kFormTitle, kFormStyle, 0, {192, 91, r.right - r.left, r.bottom - r.top}, nullptr);
  if (!hwnd()) throw AppError("Cannot create the main window. " + SysErrorMessage(::GetLastError()));
  seam_.SetOwner(hwnd());
  CreateControls();
  Layout();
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
  list.Create(hwnd(), 0, kStripHeight, kClientWidth, 470);
  list.AddColumn(kColumnPath, 450);
  list.AddColumn(kColumnSize, 120, true);

  TabSheet1.Create(hwnd(), 0, 490, kClientWidth, kPagesHeight);
  btnDoCompress.Create(TabSheet1.hwnd(), kCaptionCompress, 12, 7, 75, 25);
  btnCancelCompress.Create(TabSheet1.hwnd(), kCaptionCancelCompress, 92, 7, 75, 25);
  btnMaker.Create(TabSheet1.hwnd(), kCaptionMaker, 172, 7, 97, 25);

  TabSheet2.Create(hwnd(), 0, 490, kClientWidth, kPagesHeight);
  btnDoDecompress.Create(TabSheet2.hwnd(), kCaptionExtract, 334, 7, 75, 25, false);
  btnCancelDecompress.Create(TabSheet2.hwnd(), kCaptionCancelExtract, 176, 7, 97, 25);
  btn1.Create(TabSheet2.hwnd(), kCaptionAnalyse, 8, 7, 153, 25);

  pb1.Create(hwnd(), 0, kClientHeight - kGaugeHeight, kClientWidth, kGaugeHeight);

  btnDoCompress.OnClick = [this] { btnDoCompressClick(&btnDoCompress); };
  btnCancelCompress.OnClick = [this] { btnCancelCompressClick(&btnCancelCompress); };
  btnMaker.OnClick = [this] { btnMakerClick(&btnMaker); };
  btn1.OnClick = [this] { btn1Click(&btn1); };
  btnDoDecompress.OnClick = [this] { btnDoDecompressClick(&btnDoDecompress); };
  btnCancelDecompress.OnClick = [this] { btnCancelDecompressClick(&btnCancelDecompress); };
  list.OnDblClick = [this] { listDblClick(&list); };
}

void TfrmExtracter::Layout() {
  RECT rc;
  ::GetClientRect(hwnd(), &rc);
  int w = rc.right, h = rc.bottom;
  int listHeight = h - kStripHeight - kPagesHeight - kGaugeHeight;
  if (listHeight < 0) listHeight = 0;
  ::MoveWindow(list.hwnd(), 0, kStripHeight, w, listHeight, TRUE);
  ::MoveWindow(TabSheet1.hwnd(), 0, kStripHeight + listHeight, w, kPagesHeight, TRUE);
  ::MoveWindow(TabSheet2.hwnd(), 0, kStripHeight + listHeight, w, kPagesHeight, TRUE);
  ::MoveWindow(pb1.hwnd(), 0, h - kGaugeHeight, w, kGaugeHeight, TRUE);
}

void TfrmExtracter::ShowPage(int index) {
  activePage_ = index == 1 ? 1 : 0;
  ::ShowWindow(TabSheet1.hwnd(), activePage_ == 0 ? SW_SHOW : SW_HIDE);
  ::ShowWindow(TabSheet2.hwnd(), activePage_ == 1 ? SW_SHOW : SW_HIDE);
}

LRESULT TfrmExtracter::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      Layout();
      return 0;
    case kMsgReport:
      RunReport(reinterpret_cast<WorkerThread*>(wp),
                *reinterpret_cast<const std::function<void()>*>(lp));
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

void TfrmExtracter::RunReport(WorkerThread* worker, const std::function<void()>& report) {
  // Reports of workers that were abandoned (an error ended their run) or that arrive while the
  // window goes are not run.
  if (closing_ || worker == nullptr || worker != CurrentWorker()) return;
  ++reportDepth_;
  // The worker is done with its input: its memory serves the next row.
  pool_.Give(worker->TakeSource());
  try {
    report();
  } catch (...) {
    std::string text = CurrentExceptionText();
    AbortRun();
    ShowErrorText(seam_, text);
  }
  --reportDepth_;
  RetireFinishedWorker(worker);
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
  running_ = false;
  singleEntry_ = false;
}

void TfrmExtracter::StopWorkersForTeardown() {
  if (WorkerThread* current = CurrentWorker()) current->Terminate();
  // Inside a report the reporting worker waits for this thread: it is waited for later, when
  // the form object goes.
  if (reportDepth_ > 0) return;
  if (WorkerThread* current = CurrentWorker()) {
    current->WaitPumpingSentMessages();
    RetireFinishedWorker(current);
  }
  FWorkStream.reset();
  finishedWorkers_.FreeAllPumping();
}

void TfrmExtracter::OnDestroy() {
  closing_ = true;
  StopWorkersForTeardown();
  running_ = false;
  if (quitOnDestroy_) ::PostQuitMessage(0);
}

}  // namespace archiver
