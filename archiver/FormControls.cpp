/*
 * Builds the form's buttons and pages on the shared window class, and pauses a window's redrawing
 * for the lifetime of a scope object.
 */
#include "FormControls.h"

namespace archiver {

HFONT FormFont() {
  // Made on the first call and shared by later ones, so no control may delete it. The negative
  // height asks for characters 11 pixels high, not cells.
  static HFONT font = ::CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
  return font;
}

void PushButton::Create(HWND parent, const char* caption, int x, int y, int width, int height,
                        bool visible) {
  CreateControl("BUTTON", caption, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON | (visible ? WS_VISIBLE : 0),
                0, {x, y, width, height}, parent);
  ::SendMessageA(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(FormFont()), FALSE);
}

void PushButton::Click() {
  // Calling an empty std::function would throw.
  if (OnClick) OnClick();
}

bool PushButton::OnReflectedCommand(WORD code, LRESULT* result) {
  if (code != BN_CLICKED) return false;
  Click();
  *result = 0;
  return true;
}

ListRedrawPause::ListRedrawPause(HWND window) : window_(window) {
  if (window_) ::SendMessageA(window_, WM_SETREDRAW, FALSE, 0);
}

ListRedrawPause::~ListRedrawPause() {
  // Turning redraw on again does not repaint what changed meanwhile, hence the invalidation.
  if (!window_) return;
  ::SendMessageA(window_, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(window_, nullptr, TRUE);
}

void Page::Create(HWND parent, int x, int y, int width, int height) {
  // WS_EX_CONTROLPARENT lets the Tab key reach the buttons inside the page.
  CreateOwn({"kbpPage", CS_DBLCLKS, nullptr, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)},
            "", WS_CHILD | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, {x, y, width, height}, parent);
}

}  // namespace archiver
