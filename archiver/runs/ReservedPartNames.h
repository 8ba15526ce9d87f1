// The names that entries of one archive are to take and that end in ".part", the suffix of the
// files being written (win32/TemporaryFile.h). A temporary file must not take one of them: the
// entry of that name, put under its name in its turn, would replace another entry's file that
// is still being written ("big.bin.part" over the unfinished file of "big.bin").
#pragma once

#include <string>
#include <vector>

#include "win32/TemporaryFile.h"

namespace archiver {

class ReservedPartNames {
 public:
  // `folder` ends with a backslash; `paths` are the paths the entries are written to below it
  // (a real name from the extension block where one is taken), '\' between their parts. Every
  // part that ends in ".part" (in any case) reserves the path up to it: a file, or a folder that
  // a later entry is put into.
  ReservedPartNames(const std::wstring& folder, const std::vector<std::wstring>& paths);
  ReservedPartNames(const ReservedPartNames&) = delete;
  ReservedPartNames& operator=(const ReservedPartNames&) = delete;

  win::ReservedNames Names() const { return {&IsReserved, this}; }

 private:
  static bool IsReserved(const wchar_t* path, const void* self);

  std::vector<std::wstring> folded_;  // full paths in upper case, sorted
};

}  // namespace archiver
