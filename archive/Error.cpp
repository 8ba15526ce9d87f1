/*
 * Maps each Error value to a fixed English phrase. The phrases are string literals, so callers may
 * keep the pointer and must not free it. Without a default case, a compiler can warn when a new
 * enumerator has no phrase.
 */
#include "Error.h"

namespace kbp {

const char* Describe(Error e) {
  switch (e) {
    case Error::None: return "no error";
    case Error::Io: return "the file could not be read or written";
    case Error::OutOfRange: return "a length or offset points outside the archive";
    case Error::Damaged: return "the compressed data is damaged";
    case Error::Truncated: return "the compressed data ends too early";
    case Error::NoMemory: return "out of memory";
    case Error::RefusedPath: return "the entry path is not a plain relative path";
    case Error::BadNumber: return "a number field is not a decimal number";
    case Error::MissingField: return "an index line has too few fields";
    case Error::ExtraField: return "an index line has more than six fields";
    case Error::LineTooLong: return "an index line is longer than any archive holds";
    case Error::Cancelled: return "cancelled";
  }
  // Reached only by a value that is no enumerator.
  return "unknown error";
}

}  // namespace kbp
