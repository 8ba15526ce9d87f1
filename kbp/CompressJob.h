// `kbp a` on the engine (engine/CompressRows.h): the console's front end of a compression.
// The engine claims the entries in row order on every worker, shares the pieces of a large file
// among all of them and appends the blocks in row order, so any worker count gives the same
// archive, byte for byte the archiver's at level 9 (the default; `-1`..`-9` and `--level` pass
// another of libdeflate's levels to the engine). This side opens the files and the scratch files through
// posix/, draws the progress line while the workers run, turns Ctrl-C into the engine's cancel
// and says on the console what went wrong.
//
// A file that cannot be opened or read as a file when its turn comes is a failed row: named on
// the console (in row order), no index line, nothing of it in the archive. A folder row always
// keeps its line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Console.h"
#include "Gathering.h"
#include "archive/Format.h"
#include "archive/IndexCodec.h"

namespace kbptool {

struct CompressResult {
  std::unique_ptr<kbp::StringList> lines;  // the index lines, in row order
  std::vector<size_t> lineRows;            // the entry (row) of each line
  int64_t bodySize = 0;                    // the bytes written: blocks, then the tail
};

struct CompressLimits {
  int64_t heldBudget = int64_t(16) << 20;  // output kept in memory by all rows ahead
  size_t maxRowsAhead = 256;               // each may hold a temporary file open
  int level = kbp::kCompressionLevel;      // libdeflate's, kbp::kMinLevel to kbp::kMaxLevel
  // False for an archive that cannot be cut back (standard output): each row goes in whole
  // from its spill (engine::CompressSettings::archiveCuts).
  bool archiveCuts = true;
};

// Compresses into `archiveFd` (empty, written from its start, front to back; `archiveName` is
// how messages name it): the entry blocks, then the extension block (time, attributes and mode
// of every entry, real names, link targets), the index block and the trailer; `spillFolder` is
// where temporary files may go. False when the run ended early (fatal, out of memory,
// interrupted), the reason on the console.
bool RunCompressJob(const std::vector<GatheredEntry>& entries, int archiveFd,
                    const std::string& archiveName, const std::string& spillFolder,
                    unsigned workers, Console& console, CompressResult* result,
                    const CompressLimits& limits = {});

}  // namespace kbptool
