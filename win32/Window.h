// The base of every window object: our own windows (the main window, the application window)
// and subclassed system
// controls (list view, buttons). The object is found from its window through a window
// property set before the first message is handled, and it stops hearing messages at
// WM_NCDESTROY. A notification that a parent receives about a child control (WM_NOTIFY,
// WM_COMMAND) is handed to that child's object first, so each control handles its own.
//
// No exception leaves a window procedure: it is caught at the border and handed to the
// reporter that the program sets (the archiver shows it in its error box).
#pragma once

#include <windows.h>

namespace win {

using ExceptionReporter = void (*)(const char* message);
void SetExceptionReporter(ExceptionReporter reporter);
// Hands the exception being handled to the reporter; call only inside a catch block.
void ReportCurrentException();

class Window {
 public:
  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND hwnd() const { return hwnd_; }
  static Window* FromHandle(HWND hwnd);

 protected:
  struct ClassInfo {
    const char* name;
    UINT style = CS_DBLCLKS;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HBRUSH background = nullptr;
    HCURSOR cursor = nullptr;  // the arrow when none
  };
  struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
  };

  // A window of a class of our own (registered at its first use).
  void CreateOwn(const ClassInfo& cls, const char* title, DWORD style, DWORD exStyle,
                 const Placement& at, HWND parent);
  // The same as a Unicode window, whose text holds any name unchanged (the class is registered
  // through the wide calls; its name is ASCII).
  void CreateOwnUnicode(const ClassInfo& cls, const wchar_t* title, DWORD style, DWORD exStyle,
                        const Placement& at, HWND parent);
  // A system control (for example "SysListView32"), subclassed so that this object sees its
  // messages first.
  void CreateControl(const char* className, const char* text, DWORD style, DWORD exStyle,
                     const Placement& at, HWND parent, int id = 0);

  // Every message, in the window's thread. The default hands it to DefaultProc.
  virtual LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  // The control's own procedure (subclassed controls) or DefWindowProc (our own windows).
  LRESULT DefaultProc(UINT msg, WPARAM wp, LPARAM lp);

  // A WM_NOTIFY or WM_COMMAND that the parent received about this control; true when handled.
  virtual bool OnReflectedNotify(NMHDR* header, LRESULT* result);
  virtual bool OnReflectedCommand(WORD code, LRESULT* result);

 private:
  // The fields of a class of our own, for RegisterClassExA or RegisterClassExW.
  template <typename WndClassEx, typename Char>
  static WndClassEx ClassFields(const ClassInfo& cls, const Char* name, HINSTANCE instance);
  static LRESULT CALLBACK OwnProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT Dispatch(Window* self, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  bool Reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  void Attach(HWND hwnd);
  void Detach();

  HWND hwnd_ = nullptr;
  WNDPROC controlProc_ = nullptr;  // the subclassed control's own procedure
  bool unicode_ = false;           // created by CreateOwnUnicode
};

}  // namespace win
