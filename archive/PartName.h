// The temporary name a file is written under until it is whole, in the folder of its target:
// "<name>.part", or, when that name is taken, "<name> (2).part", "<name> (3).part", ...
#pragma once

#include <string>
#include <string_view>

namespace kbp {

// How many names a writer tries before it gives up.
constexpr int kMaxPartNameAttempts = 1000;

// The name of the given attempt, counted from 1.
std::string PartName(std::string_view name, int attempt);

}  // namespace kbp
