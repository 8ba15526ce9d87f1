#include "archiver/runs/Spill.h"

#include <cstdio>
#include <memory>

#include "win32/LongPath.h"

namespace archiver {

namespace {

// ReadFile and WriteFile take 32-bit counts; spills are written in pieces far below that.
bool WriteAll(HANDLE h, const void* data, size_t n) {
  auto* p = static_cast<const char*>(data);
  while (n > 0) {
    DWORD put = 0;
    DWORD want = n < (1u << 30) ? static_cast<DWORD>(n) : (1u << 30);
    if (!::WriteFile(h, p, want, &put, nullptr) || put == 0) return false;
    p += put;
    n -= put;
  }
  return true;
}

}  // namespace

bool Spill::OpenFile() {
  static LONG counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[40];
    std::swprintf(name, 40, L"~kbp%08lx%08lx.spill", static_cast<unsigned long>(::GetCurrentProcessId()),
                  static_cast<unsigned long>(::InterlockedIncrement(&counter)));
    std::wstring path = folder_ + name;
    win::SystemPath p(path.c_str());
    if (!p.get()) break;
    // Removed by the system when closed, whatever happens to the program.
    HANDLE h = ::CreateFileW(p.get(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      file_.Reset(h);
      return true;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  error_ = ::GetLastError() ? ::GetLastError() : ERROR_WRITE_FAULT;
  return false;
}

bool Spill::Write(const void* data, size_t n) {
  if (!file_.valid() && memory_.size() + n <= memoryBytes_) {
    if (!memory_.Append(data, n)) {
      error_ = ERROR_NOT_ENOUGH_MEMORY;
      return false;
    }
  } else {
    if (!file_.valid() && !OpenFile()) return false;
    if (!WriteAll(file_.get(), data, n)) {
      error_ = ::GetLastError() ? ::GetLastError() : ERROR_WRITE_FAULT;
      return false;
    }
  }
  size_ += static_cast<int64_t>(n);
  return true;
}

bool Spill::CopyTo(kbp::ByteSink& to) {
  if (!memory_.empty() && !to.Write(memory_.data(), memory_.size())) {
    error_ = 0;
    return false;
  }
  memory_.Release();
  if (!file_.valid()) return true;
  LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(file_.get(), zero, nullptr, FILE_BEGIN)) {
    error_ = ::GetLastError();
    return false;
  }
  constexpr DWORD kPiece = 1 << 20;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPiece]);
  if (!buffer) {
    error_ = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file_.get(), buffer.get(), kPiece, &got, nullptr)) {
      error_ = ::GetLastError();
      return false;
    }
    if (got == 0) break;
    if (!to.Write(buffer.get(), got)) {
      error_ = 0;
      return false;
    }
  }
  file_.Reset();
  return true;
}

}  // namespace archiver
