// The plain controls of the main window: push buttons, the page control with its pages and
// panels, and the windowless picture and label of the title strip.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/GraphicControl.h"
#include "win32/Handle.h"
#include "win32/Window.h"

namespace archiver {

// A push button that calls OnClick when it is pressed (the parent reflects BN_CLICKED to it).
class PushButton : public win::Window {
 public:
  void Create(HWND parent, const char* caption, int x, int y, int width, int height,
              bool visible = true);
  // Runs OnClick, as a press of the button does.
  void Click();

  std::function<void()> OnClick;

 protected:
  bool OnReflectedCommand(WORD code, LRESULT* result) override;
};

// A plain window that holds controls without a bevel: a page of the page control, or a panel
// on a page. A page keeps its one filling child (its panel) as large as itself.
class Page : public win::Window {
 public:
  void Create(HWND parent, int x, int y, int width, int height, bool visible = true);
  // `child` is kept at (0, 0) with the page's size.
  void SetFillChild(HWND child);

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  HWND fill_ = nullptr;
};

// The system's tab control holding pages whose tabs are hidden: it has no tab items, so only
// its display frame shows, and the pages fill the area inside that frame. One page is shown
// at a time.
class PageControl : public win::Window {
 public:
  void Create(HWND parent, int x, int y, int width, int height);
  // Creates `page` inside the display area, hidden; pages are numbered in the order added.
  void AddPage(Page& page);
  // Shows the page at `index` and hides the others.
  void SetActivePage(int index);
  int ActivePage() const { return active_; }
  // The area inside the frame, in the control's client coordinates.
  RECT DisplayRect() const;

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void PlacePages();
  std::vector<Page*> pages_;
  int active_ = -1;
};

// A windowless picture: a bitmap stretched over the control, or an icon drawn at the control's
// top-left corner in its own size. The picture belongs to the control.
class ImageControl : public controls::GraphicControl {
 public:
  void SetBitmap(HBITMAP bitmap);
  void SetIcon(HICON icon);
  HBITMAP Bitmap() const { return bitmap_.get(); }
  HICON Icon() const { return icon_.get(); }

  // Any mouse button pressed on the picture.
  std::function<void(controls::MouseButton)> OnMouseDown;

 protected:
  void Paint(HDC dc) override;
  // A stretched bitmap covers the control; an icon lets the strip below show around it.
  bool Opaque() const override { return bitmap_.get() != nullptr; }
  void MouseDown(controls::MouseButton button, int x, int y) override;

 private:
  win::UniqueGdi<HBITMAP> bitmap_;
  win::UniqueIcon icon_;
  SIZE iconSize_{0, 0};
};

// A windowless one-line label with a transparent background, sized to its text.
class LabelControl : public controls::GraphicControl {
 public:
  // Places the label with its top-left corner at (left, top).
  void SetPosition(int left, int top);
  void SetCaption(const std::string& caption);
  const std::string& Caption() const { return caption_; }
  // The font belongs to the label.
  void SetFont(HFONT font);
  HFONT Font() const { return font_.get(); }
  void SetColor(COLORREF color);

 protected:
  void Paint(HDC dc) override;
  bool Opaque() const override { return false; }

 private:
  void AutoSize();
  std::string caption_;
  win::UniqueGdi<HFONT> font_;
  COLORREF color_ = RGB(0, 0, 0);
  POINT at_{0, 0};
};

// Keeps a window from redrawing while many rows are added to it; it redraws once afterwards.
class ListRedrawPause {
 public:
  explicit ListRedrawPause(HWND window);
  ~ListRedrawPause();
  ListRedrawPause(const ListRedrawPause&) = delete;
  ListRedrawPause& operator=(const ListRedrawPause&) = delete;

 private:
  HWND window_;
};

// The font every control of the main window uses ("Tahoma", 11 pixels high).
HFONT FormFont();

}  // namespace archiver
