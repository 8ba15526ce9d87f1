// The workers of `kbp x` and `kbp t`: each claims the next entry in index order and inflates
// it whole, into its target file (x) or into nothing (t).
//
// An entry whose index size is at most kWholeEntryBound, and for which the process's memory
// budget has room, is read and inflated in one call (archive/WholeInflate.h); any other streams
// through the core's inflater, a few hundred KB per worker whatever its size. Either way the output must be
// exactly the index size. A file is written under its temporary name and renamed when whole;
// the workers look at the stop flag (Ctrl-C, SIGTERM) before every piece, and a stopped entry
// leaves nothing behind.
//
// Outcomes: a refused path, a folder or file that cannot be made, is a warning naming the entry;
// a damaged entry, an archive that cannot be read or a write that fails is fatal for the run;
// the other entries go on. Interrupted: 130.
#pragma once

#include <string>

#include "ArchiveIndex.h"
#include "ChosenEntries.h"
#include "Console.h"

namespace kbptool {

struct ExtractSettings {
  bool write = true;          // false: test only
  std::string folder = ".";   // where the entries go
  bool keepExisting = false;  // -k
  unsigned workers = 1;
  // -O: when not -1, the files' bytes go to this descriptor one after the other, in index order
  // (one worker), and nothing is made on disk; folders and links give no bytes.
  int stream = -1;
  // Only the entries this chooses are worked on (patterns; null: every entry). Asked as the
  // index is read, in index order.
  ChosenEntries* chosen = nullptr;
};

// Runs the job; the outcome is on the console (its exit code).
void RunExtractJob(OpenedArchive& archive, const ExtractSettings& settings, Console& console);

}  // namespace kbptool
