/*
 * Wraps a push button, a panel, a tab control and two windowless drawings. Sizes travel down:
 * WM_SIZE on the tab control makes it move its pages, and each page then stretches its fill child.
 * Clicks travel up: a button's reflected command and an image's mouse press end in the handler the
 * owner has set, if there is one. The tab control must be created before pages are added, since
 * they become its child windows, and they stay hidden until one is made active.
 */
#include "archiver/window/PlainControls.h"

#include <commctrl.h>

namespace archiver {

// Made at the first call and shared by every later caller, so none of them may delete it. The
// negative height asks for 11-pixel characters, not an 11-pixel line.
HFONT FormFont() {
  static HFONT font = ::CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
  return font;
}

// ---- PushButton ----

void PushButton::Create(HWND parent, const char* caption, int x, int y, int width, int height,
                        bool visible) {
  CreateControl("BUTTON", caption, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON | (visible ? WS_VISIBLE : 0),
                0, {x, y, width, height}, parent);
  ::SendMessageA(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(FormFont()), FALSE);
}

void PushButton::Click() {
  if (OnClick) OnClick();
}

// Other notification codes return false and leave the result untouched.
bool PushButton::OnReflectedCommand(WORD code, LRESULT* result) {
  if (code != BN_CLICKED) return false;
  Click();
  *result = 0;
  return true;
}

// WM_SETREDRAW is a switch, not a count: if two pauses overlap on one window, the first to end
// turns drawing on again.
ListRedrawPause::ListRedrawPause(HWND window) : window_(window) {
  if (window_) ::SendMessageA(window_, WM_SETREDRAW, FALSE, 0);
}

ListRedrawPause::~ListRedrawPause() {
  // Changes made during the pause were not drawn, so the whole window is repainted.
  if (!window_) return;
  ::SendMessageA(window_, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(window_, nullptr, TRUE);
}

// ---- Page ----

void Page::Create(HWND parent, int x, int y, int width, int height, bool visible) {
  // A class background given as a system colour must be the colour's index plus one.
  CreateOwn({"kbpPage", CS_DBLCLKS, nullptr, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)},
            "", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0),
            WS_EX_CONTROLPARENT, {x, y, width, height}, parent);
}

// Fits the child at once, as the next WM_SIZE may be long in coming; null ends the filling.
void Page::SetFillChild(HWND child) {
  fill_ = child;
  RECT rc;
  ::GetClientRect(hwnd(), &rc);
  if (fill_) ::MoveWindow(fill_, 0, 0, rc.right, rc.bottom, TRUE);
}

LRESULT Page::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SIZE && fill_) ::MoveWindow(fill_, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
  return win::Window::OnMessage(msg, wp, lp);
}

// ---- PageControl ----

void PageControl::Create(HWND parent, int x, int y, int width, int height) {
  CreateControl(WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN |
                WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, {x, y, width, height}, parent);
  ::SendMessageA(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(FormFont()), FALSE);
}

// Inside the frame that the tab control draws around its pages, as Windows places the pages
// of a tab control without a tab row: 4 pixels on the left, right and bottom, 6 on top. (Wine
// answers TCM_ADJUSTRECT with other insets, so they are fixed here.)
RECT PageControl::DisplayRect() const {
  RECT rc;
  ::GetClientRect(hwnd(), &rc);
  rc.left += 4;
  rc.top += 6;
  rc.right -= 4;
  rc.bottom -= 4;
  // A control smaller than its insets gives an empty rectangle, not a negative size.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

// Only the page's address is kept, so the page must stay where it is while this control uses it.
void PageControl::AddPage(Page& page) {
  RECT rc = DisplayRect();
  page.Create(hwnd(), rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, false);
  pages_.push_back(&page);
}

// An index that matches no page hides them all.
void PageControl::SetActivePage(int index) {
  active_ = index;
  for (size_t i = 0; i < pages_.size(); ++i)
    ::ShowWindow(pages_[i]->hwnd(), static_cast<int>(i) == index ? SW_SHOW : SW_HIDE);
}

void PageControl::PlacePages() {
  RECT rc = DisplayRect();
  for (Page* page : pages_)
    ::MoveWindow(page->hwnd(), rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

LRESULT PageControl::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = win::Window::OnMessage(msg, wp, lp);
  if (msg == WM_SIZE) PlacePages();
  return result;
}

// ---- ImageControl ----

void ImageControl::SetBitmap(HBITMAP bitmap) {
  icon_.Reset();
  bitmap_.Reset(bitmap);
  Invalidate();
}

// Bitmap and icon exclude each other: setting one clears the other.
void ImageControl::SetIcon(HICON icon) {
  bitmap_.Reset();
  icon_.Reset(icon);
  // If the size cannot be read it stays zero, and DrawIconEx then uses the icon's own size.
  iconSize_ = {0, 0};
  ICONINFO info{};
  if (icon && ::GetIconInfo(icon, &info)) {
    BITMAP bm{};
    // An icon without a colour bitmap stacks two masks in one, so a 32 by 64 mask means a 32 by 32
    // icon.
    HBITMAP shape = info.hbmColor ? info.hbmColor : info.hbmMask;
    if (::GetObjectA(shape, sizeof bm, &bm))
      iconSize_ = {bm.bmWidth, info.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
    // GetIconInfo hands out copies that the caller must delete.
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
  }
  Invalidate();
}

void ImageControl::Paint(HDC dc) {
  if (bitmap_) {
    BITMAP bm{};
    if (!::GetObjectA(bitmap_.get(), sizeof bm, &bm)) return;
    win::UniqueDC source(::CreateCompatibleDC(dc));
    // Declared after the DC, so the bitmap is deselected before the DC goes.
    win::SelectObjectScope select(source.get(), bitmap_.get());
    ::SetStretchBltMode(dc, COLORONCOLOR);
    ::StretchBlt(dc, 0, 0, Width(), Height(), source.get(), 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  } else if (icon_) {
    ::DrawIconEx(dc, 0, 0, icon_.get(), iconSize_.cx, iconSize_.cy, 0, nullptr, DI_NORMAL);
  }
}

void ImageControl::MouseDown(controls::MouseButton button, int, int) {
  if (OnMouseDown) OnMouseDown(button);
}

// ---- LabelControl ----

void LabelControl::SetPosition(int left, int top) {
  at_ = {left, top};
  AutoSize();
}

void LabelControl::SetCaption(const std::string& caption) {
  caption_ = caption;
  AutoSize();
}

void LabelControl::SetFont(HFONT font) {
  font_.Reset(font);
  AutoSize();
}

void LabelControl::SetColor(COLORREF color) {
  color_ = color;
  Invalidate();
}

// Measures with the font Paint uses, so the bounds fit the text. The height comes from the font,
// so an empty caption still has a line's height.
void LabelControl::AutoSize() {
  win::WindowDC screen(nullptr);
  win::SelectObjectScope select(screen.get(), font_ ? font_.get() : FormFont());
  SIZE size{0, 0};
  ::GetTextExtentPoint32A(screen.get(), caption_.data(), static_cast<int>(caption_.size()), &size);
  TEXTMETRICA tm{};
  ::GetTextMetricsA(screen.get(), &tm);
  SetBounds(at_.x, at_.y, size.cx, tm.tmHeight);
}

void LabelControl::Paint(HDC dc) {
  win::SelectObjectScope useFont(dc, font_ ? font_.get() : FormFont());
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, color_);
  ::SetTextAlign(dc, TA_LEFT | TA_TOP);
  ::TextOutA(dc, 0, 0, caption_.data(), static_cast<int>(caption_.size()));
}

}  // namespace archiver
