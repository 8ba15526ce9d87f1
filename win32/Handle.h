// One owner for every Win32 handle family. A family says what its handles are, which value is
// its "empty" one (CreateFile and FindFirstFile answer INVALID_HANDLE_VALUE, threads, events,
// keys and GDI objects NULL) and how one is given back.
#pragma once

#include <windows.h>

#include <utility>

namespace win {

template <typename Family>
class Unique {
 public:
  using Type = typename Family::Type;

  Unique() = default;
  explicit Unique(Type h) : h_(h) {}
  ~Unique() { Reset(); }
  Unique(Unique&& o) noexcept : h_(std::exchange(o.h_, Family::Empty())) {}
  Unique& operator=(Unique&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, Family::Empty());
    }
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;

  Type get() const { return h_; }
  bool valid() const { return h_ != Family::Empty(); }
  explicit operator bool() const { return valid(); }
  Type release() { return std::exchange(h_, Family::Empty()); }
  void Reset(Type h = Family::Empty()) {
    if (valid()) Family::Close(h_);
    h_ = h;
  }

 private:
  Type h_ = Family::Empty();
};

// Threads, events and other kernel objects.
struct KernelFamily {
  using Type = HANDLE;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::CloseHandle(h); }
};
// CreateFile's files.
struct FileFamily {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::CloseHandle(h); }
};
// FindFirstFile's searches.
struct FindFamily {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::FindClose(h); }
};
struct KeyFamily {
  using Type = HKEY;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::RegCloseKey(h); }
};
// Memory DCs from CreateCompatibleDC.
struct MemoryDCFamily {
  using Type = HDC;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::DeleteDC(h); }
};
struct IconFamily {
  using Type = HICON;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::DestroyIcon(h); }
};
struct GlobalFamily {
  using Type = HGLOBAL;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::GlobalFree(h); }
};
template <typename T>
struct GdiFamily {
  using Type = T;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { ::DeleteObject(h); }
};

using UniqueHandle = Unique<KernelFamily>;
using FileHandle = Unique<FileFamily>;
using FindHandle = Unique<FindFamily>;
using UniqueKey = Unique<KeyFamily>;
using UniqueDC = Unique<MemoryDCFamily>;
using UniqueIcon = Unique<IconFamily>;
using UniqueGlobal = Unique<GlobalFamily>;
template <typename T>
using UniqueGdi = Unique<GdiFamily<T>>;

// A window's DC from GetDC (its client area) or GetWindowDC (the whole window, frame included),
// given back with ReleaseDC.
class WindowDC {
 public:
  enum class Area { Client, WholeWindow };
  explicit WindowDC(HWND w, Area area = Area::Client)
      : w_(w), dc_(area == Area::WholeWindow ? ::GetWindowDC(w) : ::GetDC(w)) {}
  ~WindowDC() {
    if (dc_) ::ReleaseDC(w_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND w_;
  HDC dc_;
};

// Selects an object into a DC and puts the old one back.
class SelectObjectScope {
 public:
  SelectObjectScope(HDC dc, HGDIOBJ obj) : dc_(dc), old_(::SelectObject(dc, obj)) {}
  ~SelectObjectScope() { ::SelectObject(dc_, old_); }
  SelectObjectScope(const SelectObjectScope&) = delete;
  SelectObjectScope& operator=(const SelectObjectScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace win
