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

// Creates a new file (File::CreateNew, with `lifetime`) in the folder of `target`, named after
// the target with `suffix`, and puts its full name into `path`. Invalid on failure, with the
// last error set (ERROR_FILENAME_EXCED_RANGE when no such name fits).
File CreateFileBeside(const wchar_t* target, const wchar_t* suffix,
                      wchar_t (&path)[kMaxPathLength + 1],
                      File::Lifetime lifetime = File::Lifetime::Kept);

}  // namespace win
