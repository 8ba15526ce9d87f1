// One small owner per Win32 handle family, each with its API's own "empty" value.
#pragma once

#include <windows.h>

#include <utility>

namespace win {

template <typename T, T Empty, typename Closer>
class Unique {
 public:
  Unique() = default;
  explicit Unique(T h) : h_(h) {}
  ~Unique() { Reset(); }
  Unique(Unique&& o) noexcept : h_(std::exchange(o.h_, Empty)) {}
  Unique& operator=(Unique&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, Empty);
    }
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;

  T get() const { return h_; }
  bool valid() const { return h_ != Empty; }
  explicit operator bool() const { return valid(); }
  T release() { return std::exchange(h_, Empty); }
  void Reset(T h = Empty) {
    if (h_ != Empty) Closer()(h_);
    h_ = h;
  }

 private:
  T h_ = Empty;
};

struct CloseHandleFn { void operator()(HANDLE h) const { ::CloseHandle(h); } };
struct RegCloseKeyFn { void operator()(HKEY h) const { ::RegCloseKey(h); } };
struct DeleteObjectFn { void operator()(HGDIOBJ h) const { ::DeleteObject(h); } };
struct DeleteDCFn { void operator()(HDC h) const { ::DeleteDC(h); } };
struct DestroyIconFn { void operator()(HICON h) const { ::DestroyIcon(h); } };
struct GlobalFreeFn { void operator()(HGLOBAL h) const { ::GlobalFree(h); } };

// CreateFile handles are INVALID_HANDLE_VALUE when empty; threads and events are NULL.
// (INVALID_HANDLE_VALUE is not a constant expression, so files use a wrapper of their own.)
using UniqueHandle = Unique<HANDLE, nullptr, CloseHandleFn>;
using UniqueKey = Unique<HKEY, nullptr, RegCloseKeyFn>;
using UniqueDC = Unique<HDC, nullptr, DeleteDCFn>;
using UniqueIcon = Unique<HICON, nullptr, DestroyIconFn>;
using UniqueGlobal = Unique<HGLOBAL, nullptr, GlobalFreeFn>;

template <typename T>
using UniqueGdi = Unique<T, nullptr, DeleteObjectFn>;

class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() { Reset(); }
  FileHandle(FileHandle&& o) noexcept : h_(std::exchange(o.h_, INVALID_HANDLE_VALUE)) {}
  FileHandle& operator=(FileHandle&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  void Reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

// FindFirstFile handles are also INVALID_HANDLE_VALUE when empty.
class FindHandle {
 public:
  explicit FindHandle(HANDLE h) : h_(h) {}
  ~FindHandle() {
    if (h_ != INVALID_HANDLE_VALUE) ::FindClose(h_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

// A DC from GetDC, given back with ReleaseDC.
class WindowDC {
 public:
  explicit WindowDC(HWND w) : w_(w), dc_(::GetDC(w)) {}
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
