// What the runs write into the rows and the boxes they end with.
#pragma once

#include <cstddef>
#include <string>

namespace archiver {

// Positions of the sub-items of an entry row (display only: the runs own the typed entries).
enum EntrySubItem : size_t {
  kSubSize = 0,    // size text; "-" marks a folder
  kSubSource = 1,  // full path on disk (rows of a drop)
  kSubStatus = 2,  // status text
  kSubOffset = 3,  // block offset (rows of an index)
  kSubStored = 4,  // stored size (rows of an index)
};

// A run shows the boxes of its first few failures; later ones are only counted.
constexpr size_t kShownFailures = 5;

// The box a compression ends with, after `leftOut` files could not be compressed.
std::string CompressDoneText(size_t leftOut);
// The box an extraction ends with, after `notExtracted` entries were not extracted.
std::string ExtractDoneText(size_t notExtracted);

}  // namespace archiver
