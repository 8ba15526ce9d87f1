// What the runs write into the rows and the boxes they end with.
#pragma once

#include <cstddef>
#include <string>

namespace archiver {

// The sub-items a run writes into an entry row (display only: the runs own the typed entries).
// The row's other sub-items are its full path on disk (1, rows of a drop), and its block offset
// (3) and stored size (4) (rows of an index).
enum EntrySubItem : size_t {
  kSubSize = 0,    // size text; "-" marks a folder
  kSubStatus = 2,  // status text
};

// A run shows the boxes of its first few failures; later ones are only counted.
constexpr size_t kShownFailures = 5;

// The box a compression ends with, after `leftOut` files could not be compressed.
std::string CompressDoneText(size_t leftOut);
// The box an extraction ends with, after `notExtracted` entries were not extracted.
std::string ExtractDoneText(size_t notExtracted);

}  // namespace archiver
