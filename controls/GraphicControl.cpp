/*
 * Lets windowless controls share one window by routing that window's messages to them.
 * HandleMessage starts a paint pass or a hover, button or cursor step; the mouse steps pick a
 * target with ControlAt or the held press and call its virtual methods. Host and control point at
 * each other without ownership, so controls_ and host_ change together. Callbacks may remove
 * controls, so Forget clears hovered_ and captured_, and Contains checks a pointer kept across a
 * callback.
 */
#include "GraphicControl.h"

#include <windowsx.h>

#include <algorithm>

#include "win32/Handle.h"

namespace controls {

// --- GraphicControl ---------------------------------------------------------------------------

GraphicControl::~GraphicControl() {
  // Remove also drops the hover and press pointers to this object. It calls no virtual method of
  // the control, whose derived part is already destroyed here.
  if (host_) host_->Remove(*this);
}

void GraphicControl::SetBounds(int left, int top, int width, int height) {
  Invalidate();
  bounds_ = {left, top, left + width, top + height};
  Invalidate();
}

void GraphicControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  HWND parent = ParentWindow();
  if (!parent) return;
  if (!visible) host_->Forget(this);
  // Hidden: what lay below shows again, so the background is erased too.
  ::InvalidateRect(parent, &bounds_, !visible || !Opaque());
}

HWND GraphicControl::ParentWindow() const { return host_ ? host_->Window() : nullptr; }

void GraphicControl::Invalidate() {
  HWND parent = ParentWindow();
  if (parent && visible_) ::InvalidateRect(parent, &bounds_, !Opaque());
}

void GraphicControl::Repaint() {
  HWND parent = ParentWindow();
  if (!parent || !visible_) return;
  win::WindowDC dc(parent);
  if (dc.get()) PaintClipped(dc.get());
}

void GraphicControl::Click() {
  if (OnClick) OnClick();
}

void GraphicControl::PaintClipped(HDC dc) {
  // The clip must be set before the origin moves, because IntersectClipRect takes logical
  // coordinates. With bounds starting at (100, 20), the clip starts there and Paint's (0, 0) lands
  // on it; shifting first would start the clip at (200, 40).
  int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, bounds_.left, bounds_.top, bounds_.right, bounds_.bottom);
  ::OffsetViewportOrgEx(dc, bounds_.left, bounds_.top, nullptr);
  Paint(dc);
  ::RestoreDC(dc, saved);
}

// --- GraphicHost ------------------------------------------------------------------------------

GraphicHost::~GraphicHost() {
  for (GraphicControl* c : controls_) c->host_ = nullptr;
}

void GraphicHost::Add(GraphicControl& control) {
  if (control.host_ == this) return;
  if (control.host_) control.host_->Remove(control);
  controls_.push_back(&control);
  control.host_ = this;
  control.Invalidate();
}

void GraphicHost::Remove(GraphicControl& control) {
  auto it = std::find(controls_.begin(), controls_.end(), &control);
  if (it == controls_.end()) return;
  Forget(&control);
  if (window_ && ::IsWindow(window_) && control.visible_)
    ::InvalidateRect(window_, &control.bounds_, TRUE);
  controls_.erase(it);
  control.host_ = nullptr;
}

void GraphicHost::Forget(GraphicControl* control) {
  if (hovered_ == control) hovered_ = nullptr;
  if (captured_ == control) {
    captured_ = nullptr;
    // ReleaseCapture sends WM_CAPTURECHANGED back into HandleMessage before it returns, so
    // captured_ is cleared first. A capture held by another window is left alone.
    if (window_ && ::GetCapture() == window_) ::ReleaseCapture();
  }
}

// Compares addresses without dereferencing, so it can be asked about a control that a callback has
// destroyed.
bool GraphicHost::Contains(const GraphicControl* control) const {
  return std::find(controls_.begin(), controls_.end(), control) != controls_.end();
}

GraphicControl* GraphicHost::ControlAt(POINT pt) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    if ((*it)->visible_ && ::PtInRect(&(*it)->bounds_, pt)) return *it;
  }
  return nullptr;
}

void GraphicHost::PaintControls(HDC dc, const RECT& update) {
  RECT common;
  for (GraphicControl* c : controls_) {
    if (c->visible_ && ::IntersectRect(&common, &c->bounds_, &update)) c->PaintClipped(dc);
  }
}

bool GraphicHost::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  *result = 0;
  if (!window_) return false;
  // The macros keep the sign: during a press the pointer can be left of or above the client area,
  // and a low word of 0xFFFB means x = -5.
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(window_, &ps);
      if (dc) PaintControls(dc, ps.rcPaint);
      ::EndPaint(window_, &ps);
      return true;
    }
    case WM_MOUSEMOVE: return OnMouseMove(pt);
    case WM_MOUSELEAVE: OnMouseLeave(); return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnButton(MouseButton::Left, true, pt);
    case WM_LBUTTONUP: return OnButton(MouseButton::Left, false, pt);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: return OnButton(MouseButton::Right, true, pt);
    case WM_RBUTTONUP: return OnButton(MouseButton::Right, false, pt);
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: return OnButton(MouseButton::Middle, true, pt);
    case WM_MBUTTONUP: return OnButton(MouseButton::Middle, false, pt);
    case WM_CAPTURECHANGED:
      // Capture taken away (another window, a menu): the press ends without a release.
      if (captured_ && reinterpret_cast<HWND>(lp) != window_) captured_ = nullptr;
      return false;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wp) == window_ && LOWORD(lp) == HTCLIENT && OnSetCursor()) {
        *result = TRUE;
        return true;
      }
      return false;
  }
  return false;
}

bool GraphicHost::OnMouseMove(POINT pt) {
  GraphicControl* over = ControlAt(pt);
  // MouseLeave and MouseEnter run inside Hover and may remove controls, so captured_ is read
  // afterwards and the target is checked before use.
  Hover(over);
  GraphicControl* target = captured_ ? captured_ : over;
  if (!target || !Contains(target)) return false;
  target->MouseMove(pt.x - target->bounds_.left, pt.y - target->bounds_.top);
  return true;
}

void GraphicHost::OnMouseLeave() {
  // During a press the captured moves tell where the pointer is.
  if (captured_) return;
  Hover(nullptr);
}

bool GraphicHost::OnButton(MouseButton button, bool down, POINT pt) {
  if (button == MouseButton::Left && down) {
    GraphicControl* c = ControlAt(pt);
    if (!c) return false;
    // Set before MouseDown runs, so that a handler releasing the capture has its WM_CAPTURECHANGED
    // clear this press. The control is not touched after MouseDown returns.
    captured_ = c;
    ::SetCapture(window_);
    c->MouseDown(button, pt.x - c->bounds_.left, pt.y - c->bounds_.top);
    return true;
  }
  if (button == MouseButton::Left && captured_) {
    GraphicControl* c = captured_;
    // The press is over before Click runs, so a handler that opens a dialog starts without
    // capture. For bounds from 10 to 40, a release at x = 39 clicks and one at 40 does not.
    captured_ = nullptr;
    if (::GetCapture() == window_) ::ReleaseCapture();
    if (::PtInRect(&c->bounds_, pt)) c->Click();
    // The click handler may have removed the control.
    if (Contains(c)) c->MouseUp(button, pt.x - c->bounds_.left, pt.y - c->bounds_.top);
    // A leave request is used up by one WM_MOUSELEAVE, and OnMouseLeave ignores those during a
    // press. Asking again lets the hover end if the pointer is now outside.
    TrackLeave();
    return true;
  }
  // A left release with no press held also comes here and gives MouseUp without Click.
  GraphicControl* c = captured_ ? captured_ : ControlAt(pt);
  if (!c) return false;
  int x = pt.x - c->bounds_.left, y = pt.y - c->bounds_.top;
  if (down) {
    c->MouseDown(button, x, y);
  } else {
    c->MouseUp(button, x, y);
  }
  return true;
}

bool GraphicHost::OnSetCursor() {
  POINT pt;
  if (!::GetCursorPos(&pt) || !::ScreenToClient(window_, &pt)) return false;
  GraphicControl* c = ControlAt(pt);
  if (!c || !c->cursor_) return false;
  ::SetCursor(c->cursor_);
  return true;
}

void GraphicHost::Hover(GraphicControl* control) {
  if (hovered_ == control) return;
  GraphicControl* old = hovered_;
  // Updated before the callbacks, so if MouseLeave removes the new control, Forget can clear
  // hovered_ and MouseEnter is skipped.
  hovered_ = control;
  if (old) old->MouseLeave();
  if (control && Contains(control)) control->MouseEnter();
  TrackLeave();
}

void GraphicHost::TrackLeave() {
  if (!hovered_ || !window_) return;
  TRACKMOUSEEVENT tme{};
  tme.cbSize = sizeof tme;
  tme.dwFlags = TME_LEAVE;
  tme.hwndTrack = window_;
  ::TrackMouseEvent(&tme);
}

}  // namespace controls
