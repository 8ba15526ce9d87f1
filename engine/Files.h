// The files a run reads and writes, as the engine sees them: small interfaces that each front
// end implements over its own platform layer (win32/, posix/). The engine knows no system call.
//
// Every call returns the system's error code (GetLastError's value, errno) of the call that
// failed, read by the implementation right after that call and before anything else runs, or 0
// when it worked. A failure that the system gave no code for gets a fitting code of its own,
// never 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

using SystemCode = uint32_t;

// A file to compress, read by position; several workers may read it at once (the pieces of a
// large file).
class SourceFile {
 public:
  virtual ~SourceFile() = default;
  // Exactly n bytes at pos.
  virtual SystemCode ReadAt(int64_t pos, void* dst, size_t n) = 0;
  // Asked once every byte up to `size` was read: whether the file's length is now other than
  // `size` (more to read past it, or less), i.e. it changed while it was read.
  virtual SystemCode LengthChangedFrom(int64_t size, bool* changed) = 0;
};

// A scratch file beside the archive: written, then read back once from its start. Removed when
// the object goes, whatever happened.
class ScratchFile {
 public:
  virtual ~ScratchFile() = default;
  virtual SystemCode Write(const void* data, size_t n) = 0;
  virtual SystemCode Rewind() = 0;
  // Exactly n bytes at the current position.
  virtual SystemCode Read(void* dst, size_t n) = 0;
};

// The archive being written, appended to by one thread at a time (the holder of the token).
class ArchiveFile {
 public:
  virtual ~ArchiveFile() = default;
  virtual SystemCode Append(const void* data, size_t n) = 0;
  // Cuts the file back to `size` bytes; the next Append writes there.
  virtual SystemCode CutTo(int64_t size) = 0;
};

}  // namespace engine
