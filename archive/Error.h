// The one error type of the portable core. The core never throws: every operation that can
// fail returns an Error, and the programs turn it into the text a user sees.
#pragma once

namespace kbp {

enum class Error {
  None = 0,
  Io,            // a read, write or seek of the file failed
  OutOfRange,    // a length or offset points outside the file, or is negative
  Damaged,       // zlib rejected the data
  Truncated,     // the data ends before its zlib stream does, or before the promised length
  NoMemory,      // an allocation failed
  RefusedPath,   // an entry path that is not a plain relative path
  BadNumber,     // a number field that is not a decimal number
  MissingField,  // an index line with fewer than six fields
  ExtraField,    // an index line with more than six fields
  LineTooLong,   // an index line longer than any index line can be (kMaxIndexLineLength)
  Cancelled,
};

// A short English description, for logs, tests and the stub's report.
const char* Describe(Error e);

}  // namespace kbp
