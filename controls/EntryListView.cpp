#include "EntryListView.h"

#include <commctrl.h>
#include <shellapi.h>

#include "win32/Handle.h"

namespace controls {

namespace {

const COLORREF kLineColor = RGB(0x80, 0x80, 0x80);
const int kInset = 3;          // cells stand this far inside the header's outline
const int kCornerEllipse = 3;  // of the rounded outline

// Rectangles exclude their right and bottom edges; an empty or inverted one draws nothing.
void FillIfAny(HDC dc, int left, int top, int right, int bottom, HBRUSH brush) {
  if (right <= left || bottom <= top) return;
  RECT r{left, top, right, bottom};
  ::FillRect(dc, &r, brush);
}

std::string ColumnCaption(HWND list, int column) {
  char text[261] = "";
  LVCOLUMNA col{};
  col.mask = LVCF_TEXT;
  col.pszText = text;
  col.cchTextMax = sizeof text - 1;
  ::SendMessageA(list, LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(&col));
  return text;
}

// The brush that paints cells; its colour is also the background of text and of the gaps of
// dotted lines, as one drawing surface would have it.
class CellBrush {
 public:
  CellBrush(HDC dc, COLORREF color) : dc_(dc), keep_(dc, ::GetStockObject(NULL_BRUSH)) {
    Set(color);
  }
  CellBrush(const CellBrush&) = delete;
  CellBrush& operator=(const CellBrush&) = delete;

  void Set(COLORREF color) {
    win::UniqueGdi<HBRUSH> brush(::CreateSolidBrush(color));
    ::SelectObject(dc_, brush.get());
    brush_ = std::move(brush);
    ::SetBkColor(dc_, color);
    ::SetBkMode(dc_, OPAQUE);
  }
  HBRUSH get() const { return brush_.get(); }

 private:
  HDC dc_;
  win::UniqueGdi<HBRUSH> brush_;
  win::SelectObjectScope keep_;  // the DC's own brush is back before brush_ goes
};

}  // namespace

EntryListView::~EntryListView() {
  // The base destroys the window; the header must not call back into this object then.
  UnhookHeader();
}

void EntryListView::Create(HWND parent, int x, int y, int width, int height, int id) {
  ListView::Create(parent, x, y, width, height, id);
  if (!hwnd()) return;
  if (fileDropActive_) ::DragAcceptFiles(hwnd(), TRUE);
  if (HasParentControl()) ::PostMessageA(hwnd(), UM_HOOKHEADER, 0, 0);
}

bool EntryListView::HasParentControl() const {
  HWND parent = ::GetParent(hwnd());
  return parent && win::Window::FromHandle(parent) != nullptr;
}

void EntryListView::SetFixedColor(TColor color) {
  fixedColor_ = color;
  PaintHeader();
}

void EntryListView::SetActiveFileDrop(bool active) {
  fileDropActive_ = active;
  if (hwnd()) ::DragAcceptFiles(hwnd(), active ? TRUE : FALSE);
}

LRESULT EntryListView::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case UM_HOOKHEADER:
      UMHookHeader();
      return 0;
    case UM_HEADERMESSAGE:
      return wp ? UMHeaderMessage(*reinterpret_cast<const THeaderMessage*>(wp)) : 0;
    case WM_DROPFILES:
      WMDropFiles(reinterpret_cast<HDROP>(wp));
      break;
    case WM_DESTROY:
      // Sent to the list before its header: the header dies with its own procedure.
      UnhookHeader();
      break;
  }
  return ListView::OnMessage(msg, wp, lp);
}

void EntryListView::UMHookHeader() {
  UnhookHeader();
  if (!HasParentControl()) return;
  headerWindow_ = ::FindWindowExA(hwnd(), nullptr, "SysHeader32", nullptr);
  if (!headerWindow_) return;
  headerOldProc_ = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(headerWindow_, GWLP_WNDPROC));
  ::SetWindowLongPtrA(headerWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HeaderHookProc));
}

void EntryListView::UnhookHeader() {
  if (!headerWindow_) return;
  if (headerOldProc_)
    ::SetWindowLongPtrA(headerWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(headerOldProc_));
  headerWindow_ = nullptr;
  headerOldProc_ = nullptr;
}

LRESULT CALLBACK EntryListView::HeaderHookProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  HWND parent = ::GetParent(hwnd);
  if (!parent || parent == hwnd) return 1;
  THeaderMessage message{msg, wp, lp};
  return ::SendMessageA(parent, UM_HEADERMESSAGE, reinterpret_cast<WPARAM>(&message), 0);
}

LRESULT EntryListView::UMHeaderMessage(const THeaderMessage& message) {
  HWND header = headerWindow_;
  WNDPROC oldProc = headerOldProc_;
  if (!header || !oldProc) return 0;
  // The header goes away on its own: it gets its procedure back before its last message.
  if (message.Msg == WM_NCDESTROY) UnhookHeader();
  LRESULT result = ::CallWindowProcA(oldProc, header, message.Msg, message.WParam, message.LParam);
  if (message.Msg == WM_PAINT) PaintHeader();
  return result;
}

// Drawn over the header's own look through a DC of the header window, so it is clipped to the
// header and ignores the update region. Column widths are read at each paint.
void EntryListView::PaintHeader() {
  if (!headerWindow_) return;
  RECT client;
  ::GetClientRect(headerWindow_, &client);
  const int W = client.right, H = client.bottom;
  RECT listRect;
  ::GetWindowRect(hwnd(), &listRect);
  const int L = listRect.bottom - listRect.top;

  win::WindowDC dc(headerWindow_);
  if (!dc.get()) return;
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(hwnd(), WM_GETFONT, 0, 0));
  win::SelectObjectScope useFont(dc.get(), font ? font : ::GetCurrentObject(dc.get(), OBJ_FONT));
  ::SetTextColor(dc.get(), ::GetSysColor(COLOR_WINDOWTEXT));
  ::SetTextAlign(dc.get(), TA_LEFT | TA_TOP);

  const COLORREF fixed = ColorToRGB(fixedColor_);
  CellBrush brush(dc.get(), fixed);
  win::UniqueGdi<HPEN> solid(::CreatePen(PS_SOLID, 1, kLineColor));
  win::UniqueGdi<HPEN> dotted(::CreatePen(PS_DOT, 1, kLineColor));
  // The DC's own pen is back before the two pens go; between them, the lines switch pens.
  win::SelectObjectScope usePen(dc.get(), solid.get());
  ::RoundRect(dc.get(), 0, 0, W, H, kCornerEllipse, kCornerEllipse);

  int x = 0;
  const int count = Header_GetItemCount(headerWindow_);
  for (int i = 0; i < count; ++i) {
    const int w = ListView_GetColumnWidth(hwnd(), i);
    if (activeColumnHeader_ >= 0)
      brush.Set(i == activeColumnHeader_ ? ColorToRGB(activeFixedColor_) : fixed);
    FillIfAny(dc.get(), x + kInset, kInset, x + w - kInset, H - kInset - 1, brush.get());
    const std::string caption = ColumnCaption(hwnd(), i);
    ::TextOutA(dc.get(), x + kInset, kInset, caption.data(), static_cast<int>(caption.size()));
    ::SelectObject(dc.get(), dotted.get());
    if (i > 0) {
      ::MoveToEx(dc.get(), x, 1, nullptr);
      ::LineTo(dc.get(), x, L + 1);
    }
    x += w;
  }
  FillIfAny(dc.get(), x + kInset, kInset, W - 1, H - kInset, brush.get());
}

void EntryListView::WMDropFiles(HDROP drop) {
  droppedPaths_.clear();
  // The names as the shell has them (UTF-16), each as long as it is.
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(length + 1, L'\0');
    length = ::DragQueryFileW(drop, i, name.data(), length + 1);
    name.resize(length);
    droppedPaths_.push_back(std::move(name));
  }
  ::DragFinish(drop);
  if (OnFileDrop) OnFileDrop(this, droppedPaths_);
}

}  // namespace controls
