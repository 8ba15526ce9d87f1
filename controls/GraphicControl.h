// Windowless controls (the title buttons, the gauge, the title images): a GraphicControl owns
// no window; it paints on its parent's window inside its bounds and hears the parent's mouse
// messages. The parent keeps one GraphicHost and lets it see its messages first:
//
//   LRESULT MainForm::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
//     LRESULT result = 0;
//     if (host_.HandleMessage(msg, wp, lp, &result)) return result;
//     ...
//   }
//
// and adds its controls once its window exists: host_.SetWindow(hwnd()); host_.Add(closeButton);
// closeButton.SetBounds(...). The host does not own the controls; either may go first.
//
// What the host does:
// - WM_PAINT: BeginPaint, the controls that meet the update area (in the order they were added,
//   later ones above), EndPaint. A parent that paints something of its own catches WM_PAINT
//   before calling HandleMessage and calls PaintControls(dc, update) between its BeginPaint
//   and EndPaint.
// - Pointer over a control: the control under the pointer changes with WM_MOUSEMOVE; the old
//   one hears MouseLeave, the new one MouseEnter. The parent's WM_MOUSELEAVE (asked for with
//   TrackMouseEvent while a control is hovered) ends the hover; it is ignored during a press,
//   when the captured moves report the pointer anyway.
// - Left press on a control: the parent captures the pointer, the control hears MouseDown and
//   every following mouse message until the left release ends the capture; then Click runs
//   when the release lies inside the control's bounds, and after it MouseUp. A double click
//   counts as a second ordinary press. A MouseDown that releases the capture itself (to start
//   moving the window, say) ends the press: no release follows. Right and middle presses and releases go to the control
//   under the pointer without capture and never click.
// - WM_SETCURSOR over a control that has a cursor of its own sets that cursor.
// Mouse messages that reach a control are answered by the host (HandleMessage returns true);
// the others are left to the parent.
//
// Everything runs on the parent window's thread.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace controls {

class GraphicHost;

enum class MouseButton { Left, Right, Middle };

class GraphicControl {
 public:
  GraphicControl() = default;
  virtual ~GraphicControl();
  GraphicControl(const GraphicControl&) = delete;
  GraphicControl& operator=(const GraphicControl&) = delete;

  // Position and size in the parent's client coordinates; repaints the old and new area.
  void SetBounds(int left, int top, int width, int height);
  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.right - bounds_.left; }
  int Height() const { return bounds_.bottom - bounds_.top; }
  const RECT& BoundsRect() const { return bounds_; }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  // The cursor shown over the control; none keeps the parent's.
  HCURSOR Cursor() const { return cursor_; }
  void SetCursor(HCURSOR cursor) { cursor_ = cursor; }

  // The parent window, or null while the control is in no host.
  HWND ParentWindow() const;

  // Marks the control's area for the parent's next paint.
  void Invalidate();
  // Paints the control now on a DC of the parent window (nothing when hidden or hostless).
  void Repaint();

  // Raised by a left click: press and release on the control.
  std::function<void()> OnClick;

 protected:
  // Draws the whole control. The DC's origin is the control's top-left corner and drawing is
  // clipped to its bounds; the DC is restored afterwards.
  virtual void Paint(HDC dc) = 0;
  // An opaque control covers all of its area, so the parent's background is not erased
  // under it before it paints.
  virtual bool Opaque() const { return true; }

  virtual void MouseEnter() {}
  virtual void MouseLeave() {}
  // Positions are in the control's coordinates.
  virtual void MouseDown(MouseButton, int /*x*/, int /*y*/) {}
  virtual void MouseUp(MouseButton, int /*x*/, int /*y*/) {}
  virtual void MouseMove(int /*x*/, int /*y*/) {}
  virtual void Click();

 private:
  friend class GraphicHost;
  void PaintClipped(HDC dc);

  GraphicHost* host_ = nullptr;
  RECT bounds_{0, 0, 0, 0};
  bool visible_ = true;
  HCURSOR cursor_ = nullptr;
};

class GraphicHost {
 public:
  GraphicHost() = default;
  ~GraphicHost();
  GraphicHost(const GraphicHost&) = delete;
  GraphicHost& operator=(const GraphicHost&) = delete;

  void SetWindow(HWND parent) { window_ = parent; }
  HWND Window() const { return window_; }

  // Adds a control above the ones added before; a control lives in one host at a time.
  void Add(GraphicControl& control);
  void Remove(GraphicControl& control);

  // Call first from the parent's window procedure; true when the message is answered
  // (*result holds the answer).
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  // Paints the visible controls that meet `update` on a DC of the parent's client area.
  void PaintControls(HDC dc, const RECT& update);

  // The topmost visible control at a point of the parent's client area, or null.
  GraphicControl* ControlAt(POINT pt) const;

 private:
  friend class GraphicControl;
  // Drops a control that goes away or hides from the hover and the press it takes part in.
  void Forget(GraphicControl* control);
  bool Contains(const GraphicControl* control) const;
  bool OnMouseMove(POINT pt);
  void OnMouseLeave();
  bool OnButton(MouseButton button, bool down, POINT pt);
  bool OnSetCursor();
  void Hover(GraphicControl* control);
  void TrackLeave();

  HWND window_ = nullptr;
  std::vector<GraphicControl*> controls_;
  GraphicControl* hovered_ = nullptr;
  GraphicControl* captured_ = nullptr;  // the control of the left press being held
};

}  // namespace controls
