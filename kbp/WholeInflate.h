// The fast way for an entry that fits in memory lives in the core (archive/WholeInflate.h),
// which the archiver's extraction uses too; kbp's jobs take it by these names.
#pragma once

#include "archive/WholeInflate.h"

namespace kbptool {

using kbp::kWholeEntryBound;
using kbp::kWholeEntryBudget;
using kbp::MemoryBudget;
using kbp::WholeInflater;

}  // namespace kbptool
