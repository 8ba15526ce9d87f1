// The workers of `kbp a`: each claims the next entry in row order and compresses the file into
// one zlib stream through the core (kbp::DeflateFile: libdeflate, a large file in pieces), so
// that at level 9 every block is the archiver's block for the same file. Blocks are appended to the archive in row order, whatever order the
// workers finish in, so any worker count gives the same archive.
//
// How a block reaches the archive: the head row (the first one not yet appended) writes
// straight into the archive. A row ahead of the head keeps its output in memory, within a
// budget shared by all rows, and beyond it in an unnamed temporary file beside the archive;
// when the head reaches it, what it kept is appended and it goes on writing straight. At most
// CompressLimits::maxRowsAhead rows are claimed ahead of the head. Locks: `advance_` lets one
// thread move the head at a time; each row's lock guards its output (taken by its worker for
// every piece and by the thread that moves the head onto it); `claim_` guards the claiming of
// rows.
//
// A file that cannot be opened or read as a file when its turn comes is a failed row: named on
// the console, no index line, nothing of it in the archive. A folder row always keeps its line.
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
  int64_t bodySize = 0;                    // the bytes of entry blocks written
};

struct CompressLimits {
  int64_t heldBudget = int64_t(16) << 20;  // output kept in memory by all rows ahead
  size_t maxRowsAhead = 256;               // each may hold a temporary file open
  int level = kbp::kCompressionLevel;      // libdeflate's, kbp::kMinLevel to kbp::kMaxLevel
};

// Compresses into `archiveFd` (empty, written from its start); `spillFolder` is where
// temporary files may go. False when the run ended early (fatal, out of memory, interrupted),
// the reason on the console.
bool RunCompressJob(const std::vector<GatheredEntry>& entries, int archiveFd,
                    const std::string& spillFolder, unsigned workers, Console& console,
                    CompressResult* result, const CompressLimits& limits = {});

}  // namespace kbptool
