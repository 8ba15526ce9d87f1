/*
 * Ties C++ objects to window handles and routes window messages to their virtual methods. OwnProc
 * serves windows of the program's own classes and finds the object in the user data; ControlProc
 * serves subclassed system controls and finds it through a window property. Both go on to
 * Dispatch, which offers control notifications to the child object first, then calls OnMessage,
 * whose default ends in DefaultProc. The tie lasts from Attach to Detach, which runs on
 * WM_NCDESTROY or in the destructor, whichever comes first.
 */
#include "Window.h"

#include <exception>
#include <new>
#include <string>

namespace win {

namespace {

const char kSelfProperty[] = "kbp.window";
ExceptionReporter g_reporter = nullptr;

}  // namespace

void SetExceptionReporter(ExceptionReporter reporter) { g_reporter = reporter; }

// Call it only from inside a catch block: the bare rethrow ends the program when no exception is
// being handled.
void ReportCurrentException() {
  const char* message = "Unknown error";
  try {
    throw;
  } catch (const std::bad_alloc&) {
    message = "Out of memory";
  } catch (const std::exception& e) {
    // The pointer stays valid after this handler, because the caller's catch block still keeps the
    // exception alive.
    message = e.what();
  } catch (...) {
  }
  if (g_reporter) g_reporter(message);
}

Window::~Window() {
  if (hwnd_) {
    HWND h = hwnd_;
    // Detached first, so that the messages sent during destruction do not reach an object whose
    // derived part is already gone.
    Detach();
    ::DestroyWindow(h);
  }
}

Window* Window::FromHandle(HWND hwnd) {
  return hwnd ? static_cast<Window*>(::GetPropA(hwnd, kSelfProperty)) : nullptr;
}

void Window::Attach(HWND hwnd) {
  hwnd_ = hwnd;
  ::SetPropA(hwnd, kSelfProperty, this);
}

void Window::Detach() {
  if (!hwnd_) return;
  if (controlProc_) {
    ::SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(controlProc_));
  }
  ::RemovePropA(hwnd_, kSelfProperty);
  // Only OwnProc stores the object in the user data; a control's user data is left as it is.
  if (!controlProc_) ::SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
  hwnd_ = nullptr;
}

template <typename WndClassEx, typename Char>
WndClassEx Window::ClassFields(const ClassInfo& cls, const Char* name, HINSTANCE instance) {
  WndClassEx wc{};
  wc.cbSize = sizeof wc;
  wc.style = cls.style;
  wc.lpfnWndProc = OwnProc;
  wc.hInstance = instance;
  wc.hIcon = cls.icon;
  wc.hIconSm = cls.smallIcon;
  wc.hCursor =
      cls.cursor ? cls.cursor : ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = cls.background;
  wc.lpszClassName = name;
  return wc;
}

void Window::CreateOwn(const ClassInfo& cls, const char* title, DWORD style, DWORD exStyle,
                       const Placement& at, HWND parent) {
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  WNDCLASSEXA known{};
  // The class is registered by the first window that uses the name; the other fields of a later
  // ClassInfo with that name have no effect.
  if (!::GetClassInfoExA(instance, cls.name, &known)) {
    WNDCLASSEXA wc = ClassFields<WNDCLASSEXA>(cls, cls.name, instance);
    ::RegisterClassExA(&wc);
  }
  ::CreateWindowExA(exStyle, cls.name, title, style, at.x, at.y, at.width, at.height, parent,
                    nullptr, instance, this);
}

void Window::CreateOwnUnicode(const ClassInfo& cls, const wchar_t* title, DWORD style,
                              DWORD exStyle, const Placement& at, HWND parent) {
  // Each char is widened by itself, with no code page conversion, so class names have to be plain
  // ASCII.
  std::wstring name(cls.name, cls.name + std::char_traits<char>::length(cls.name));
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW known{};
  if (!::GetClassInfoExW(instance, name.c_str(), &known)) {
    WNDCLASSEXW wc = ClassFields<WNDCLASSEXW>(cls, name.c_str(), instance);
    ::RegisterClassExW(&wc);
  }
  // Set before the creation call, because messages arrive during it and DefWindowProcA would read
  // the wide title as ANSI text.
  unicode_ = true;
  ::CreateWindowExW(exStyle, name.c_str(), title, style, at.x, at.y, at.width, at.height, parent,
                    nullptr, instance, this);
}

void Window::CreateControl(const char* className, const char* text, DWORD style, DWORD exStyle,
                           const Placement& at, HWND parent, int id) {
  HWND h = ::CreateWindowExA(exStyle, className, text, style, at.x, at.y, at.width, at.height,
                             parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             ::GetModuleHandleA(nullptr), nullptr);
  if (!h) return;
  // The property has to be there before ControlProc is installed, since ControlProc looks the
  // object up by it. Messages sent during creation went to the control's own procedure and never
  // reach OnMessage.
  Attach(h);
  controlProc_ = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc)));
}

LRESULT CALLBACK Window::OwnProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    // The wide windows come through here too: the two CREATESTRUCT forms differ only in the types
    // of their string pointers, so lpCreateParams lies at the same place.
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    if (auto* self = static_cast<Window*>(cs->lpCreateParams)) {
      self->Attach(hwnd);
      // Windows of our own classes also keep the object in their user data, which is read
      // without a trip to the window server, unlike a property: every message looks it up.
      ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  }
  Window* self = reinterpret_cast<Window*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Some messages, such as WM_GETMINMAXINFO, can arrive before WM_NCCREATE, when no object is tied
  // yet.
  if (!self) return ::DefWindowProcA(hwnd, msg, wp, lp);
  return Dispatch(self, hwnd, msg, wp, lp);
}

LRESULT CALLBACK Window::ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* self = FromHandle(hwnd);
  if (!self) return ::DefWindowProcA(hwnd, msg, wp, lp);
  return Dispatch(self, hwnd, msg, wp, lp);
}

// Exceptions stop here, as they must not unwind through the system's calling frames; the message
// then returns 0. After the handler, self is read again only for WM_NCDESTROY, so an override must
// not delete the object during that message.
LRESULT Window::Dispatch(Window* self, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  try {
    if (!self->Reflect(msg, wp, lp, &result)) result = self->OnMessage(msg, wp, lp);
  } catch (...) {
    ReportCurrentException();
  }
  // The window is gone: the object hears nothing more from it.
  if (msg == WM_NCDESTROY && self->hwnd_ == hwnd) self->Detach();
  return result;
}

// Windows sends a control's notifications to its parent; this hands them to the control's own
// object. When that returns true, the parent's OnMessage is skipped and *result is the answer.
bool Window::Reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  Window* child = nullptr;
  if (msg == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lp);
    child = FromHandle(header->hwndFrom);
    return child && child != this && child->OnReflectedNotify(header, result);
  }
  // Menu and accelerator commands carry no control handle (lp is 0) and go straight to OnMessage.
  if (msg == WM_COMMAND && lp) {
    child = FromHandle(reinterpret_cast<HWND>(lp));
    return child && child != this && child->OnReflectedCommand(HIWORD(wp), result);
  }
  return false;
}

LRESULT Window::OnMessage(UINT msg, WPARAM wp, LPARAM lp) { return DefaultProc(msg, wp, lp); }

LRESULT Window::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) {
  // A subclassed control must fall back on its former procedure, which holds its whole behaviour;
  // DefWindowProc would leave it neither drawn nor working.
  if (controlProc_) return ::CallWindowProcA(controlProc_, hwnd_, msg, wp, lp);
  return unicode_ ? ::DefWindowProcW(hwnd_, msg, wp, lp) : ::DefWindowProcA(hwnd_, msg, wp, lp);
}

// By default a control declines, so its parent handles the notification.
bool Window::OnReflectedNotify(NMHDR*, LRESULT*) { return false; }
bool Window::OnReflectedCommand(WORD, LRESULT*) { return false; }

}  // namespace win
