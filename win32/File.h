// Files through the Win32 API with 64-bit positions. No exceptions: every call says whether it
// worked, and GetLastError() tells why not.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "archive/ByteSource.h"
#include "Handle.h"

namespace win {

class File {
 public:
  enum class Share {
    All,        // others may read and write (deny none)
    ReadOnly,   // others may read but not write
    None,
  };

  File() = default;
  // An existing file, for reading.
  static File OpenRead(const wchar_t* path, Share share = Share::All);
  // A new file, or an existing one truncated; read and write access.
  static File Create(const wchar_t* path, Share share = Share::None);
  // What becomes of a new file when its last handle closes.
  enum class Lifetime {
    Kept,
    RemovedOnClose,  // a scratch file, removed by the system whatever happens to the program
  };
  // A new file that must not exist yet; it may be renamed through the handle (Rename) and
  // removed through it (MarkForDeletion).
  static File CreateNew(const wchar_t* path, Lifetime lifetime = Lifetime::Kept);
  // The same for a path held as code page 949 bytes (an archive's names are): converted
  // exactly, then the wide call; a path without an exact UTF-16 form fails.
  static File OpenRead(const char* path, Share share = Share::All);
  static File Create(const char* path, Share share = Share::None);
  static File CreateNew(const char* path);

  bool valid() const { return h_.valid(); }
  HANDLE handle() const { return h_.get(); }
  void Close() { h_.Reset(); }

  int64_t Size() const;  // -1 on failure
  bool Seek(int64_t pos) const;
  // Reads or writes exactly n bytes at the current position.
  bool Read(void* dst, size_t n) const;
  bool Write(const void* src, size_t n) const;
  // Moves the file's position: one thread at a time.
  bool ReadAt(int64_t pos, void* dst, size_t n) const { return Seek(pos) && Read(dst, n); }
  // Reads exactly n bytes at `pos`, each read naming its own position (ReadFile with an
  // OVERLAPPED offset), so that several threads may read one handle at once.
  bool SharedReadAt(int64_t pos, void* dst, size_t n) const;
  // Gives the open file the name `path` on the same volume; with `replace` a file of that name
  // is replaced, else the call fails with ERROR_ALREADY_EXISTS. For files from CreateNew.
  bool Rename(const wchar_t* path, bool replace) const;
  bool Rename(const char* path, bool replace) const;
  // Marks the file to be removed when its last handle closes. For files from CreateNew.
  bool MarkForDeletion() const;

 private:
  explicit File(HANDLE h) : h_(h) {}
  FileHandle h_;
};

// An open file as the core's random-access source.
class FileSource : public kbp::ByteSource {
 public:
  explicit FileSource(const File& f) : file_(f) {}
  int64_t Size() override { return file_.Size(); }
  bool ReadAt(int64_t pos, void* dst, size_t n) override { return file_.ReadAt(pos, dst, n); }

 private:
  const File& file_;
};

}  // namespace win
