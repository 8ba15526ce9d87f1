// The index lines both programs must judge alike: odd kinds, bad numbers, missing and extra
// fields, each with the one verdict (ParseIndexLine) and, for a sound line, the kind of entry it
// makes. The native test checks the verdicts; the stub's and the archiver's tests run every line
// through the real programs, one archive per line, and check that they act on it alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/Error.h"
#include "archive/IndexReader.h"

namespace kbptest {

struct IndexLineCase {
  std::string name;
  std::string line;
  kbp::Error verdict;       // None: the line is sound
  kbp::EntryKind kind;      // for a sound line: what it makes
  std::string path;         // for a sound line: the entry's path
};

// The table, with the numbers of a real entry block put into the FILE lines: a sound FILE line
// names a block of `stored` bytes at `offset` that inflates to `size` bytes.
std::vector<IndexLineCase> IndexLineCases(int64_t offset, int64_t size, int64_t stored);

}  // namespace kbptest
