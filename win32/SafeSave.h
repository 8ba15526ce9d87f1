// Saving a file so that a failed or abandoned write neither leaves a half-written file under the
// target's name nor destroys the file that was there:
//   - a new name is written in place, and removed again through the open handle when the write
//     fails or is abandoned;
//   - over an existing file the bytes go to a temporary file in the same folder, which is moved
//     over the target only when complete (Commit);
//   - a read-only target (or a folder of that name) is left alone.
// The bytes come in pieces, so a file of any size is saved with a small buffer. No standard
// library: the stub uses it too.
#pragma once

#include <windows.h>

#include <cstddef>

#include "File.h"
#include "LongPath.h"

namespace win {

class SafeFileWriter {
 public:
  SafeFileWriter() = default;
  // An uncommitted file is abandoned.
  ~SafeFileWriter() { Abandon(); }
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // Starts saving `target`. Returns 0 or the system error code (ERROR_ACCESS_DENIED for a
  // read-only target).
  DWORD Open(const wchar_t* target);
  // Appends bytes; 0 or the system error code.
  DWORD Write(const void* data, size_t size);
  // Puts the written file under the target's name; 0 or the system error code (the file is
  // then abandoned).
  DWORD Commit();
  // Removes what was written; a file that was there stays as it was.
  void Abandon();
  bool IsOpen() const { return file_.valid(); }

 private:
  File file_;
  bool replacing_ = false;  // file_ is a temporary file that is to replace the target
  wchar_t target_[kMaxPathLength + 1] = {};
  wchar_t temp_[kMaxPathLength + 1] = {};
};

// The whole save in one call: Open, Write, Commit. Returns 0 or the system error code.
DWORD SaveFileReplacing(const wchar_t* target, const void* data, size_t size);

}  // namespace win
