// The plain controls of the main form: push buttons and the pages that hold them.
#pragma once

#include <windows.h>

#include <functional>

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

// A page of the bottom strip: a plain window that holds buttons; pages are shown one at a time.
class Page : public win::Window {
 public:
  void Create(HWND parent, int x, int y, int width, int height);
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

// The font every control of the form uses ("Tahoma", 11 pixels high).
HFONT FormFont();

}  // namespace archiver
