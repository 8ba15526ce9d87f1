// New files named after the file they stand in for, so that a user who finds one knows what it
// is: "report.pdf.part" beside "report.pdf" is an unfinished report. Where that name is taken,
// "report.pdf (2).part", "report.pdf (3).part" and so on. A name too long for one path
// component (255 UTF-16 units) is cut short before the counter and the suffix, never inside a
// surrogate pair. No standard library: the stub uses it too.
#pragma once

#include <windows.h>

#include "File.h"
#include "LongPath.h"

namespace win {

// The suffix of a file that is being written and is not yet whole.
constexpr wchar_t kPartSuffix[] = L".part";

// Names that a new file must not take although nothing has them yet: the names that other files
// of the same job are still to take. `isReserved` gets a candidate's full path; none: no name is
// reserved.
struct ReservedNames {
  bool (*isReserved)(const wchar_t* path, const void* context) = nullptr;
  const void* context = nullptr;
  bool Has(const wchar_t* path) const { return isReserved && isReserved(path, context); }
};

// Creates a new file (File::CreateNew, with `lifetime`) in the folder of `target`, named after
// the target with `suffix`, and puts its full name into `path`; a reserved name is passed over
// as a taken one is. Invalid on failure, with the last error set (ERROR_FILENAME_EXCED_RANGE
// when no such name fits, ERROR_FILE_EXISTS when every name tried was taken).
File CreateFileBeside(const wchar_t* target, const wchar_t* suffix,
                      wchar_t (&path)[kMaxPathLength + 1],
                      File::Lifetime lifetime = File::Lifetime::Kept,
                      const ReservedNames& reserved = {});

}  // namespace win
