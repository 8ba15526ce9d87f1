// The system's error code of the call that just failed, read in one place: call it right after
// that call, before anything else (a path shown in a message, a clean-up) can set another. A
// failure the system gave no code for gets `fallback`.
#pragma once

#include <windows.h>

namespace win {

inline DWORD LastErrorOr(DWORD fallback) {
  DWORD e = ::GetLastError();
  return e != 0 ? e : fallback;
}

}  // namespace win
