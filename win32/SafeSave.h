// Saving a file so that only a whole file ever carries the target's name, even when the program
// is killed half-way (a crash, Task Manager, a power cut):
//   - the bytes go to a new file beside the target, named after it with ".part" (see
//     TemporaryFile.h), which is moved to the target's name only when complete (Commit),
//     replacing a file that was there;
//   - a write that fails or is abandoned removes the temporary file through its open handle, and
//     a file that was there stays as it was; after a kill the ".part" file is what remains;
//   - a read-only target (or a folder of that name) is left alone.
// Most targets do not exist yet: the file takes the name without replacing anything, and the
// target is looked at only when the name is taken, so a new file costs no look-up of its own.
// The bytes come in pieces, so a file of any size is saved with a small buffer; the move is a
// rename, which copies nothing. No standard library: the stub uses it too.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "File.h"
#include "LongPath.h"
#include "TemporaryFile.h"

namespace win {

class SafeFileWriter {
 public:
  SafeFileWriter() = default;
  // An uncommitted file is abandoned.
  ~SafeFileWriter() { Abandon(); }
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // Starts saving `target`, in a temporary file whose name is none of `reserved`. Returns 0 or
  // the system error code. The target itself is looked at by Commit.
  DWORD Open(const wchar_t* target, const ReservedNames& reserved = {});
  // Appends bytes; 0 or the system error code.
  DWORD Write(const void* data, size_t size);
  // Sets the file's modification time (100-ns units since 1601 UTC) once its bytes are written;
  // 0 or the system error code.
  DWORD SetTime(uint64_t time);
  // The kept attributes (read-only, hidden, system, archive) the file takes once it has the
  // target's name, set by Commit through its handle (read-only last of all: until then the
  // file can still be removed).
  void SetAttributesAtCommit(uint32_t attributes);
  // Puts the written file under the target's name; 0 or the system error code (the file is
  // then abandoned): ERROR_ACCESS_DENIED for a read-only target or a folder of that name.
  DWORD Commit();
  // Removes what was written; a file that was there stays as it was.
  void Abandon();
  bool IsOpen() const { return file_.valid(); }

 private:
  File file_;  // the temporary file
  bool setAttributes_ = false;
  uint32_t attributes_ = 0;
  wchar_t target_[kMaxPathLength + 1] = {};
  wchar_t temp_[kMaxPathLength + 1] = {};
};

// The whole save in one call: Open, Write, Commit. Returns 0 or the system error code.
DWORD SaveFileReplacing(const wchar_t* target, const void* data, size_t size);

}  // namespace win
