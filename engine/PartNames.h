// The names that the entries of one archive take and that end in ".part", the suffix of the
// files being written while an extraction runs. No temporary file may take one of them: the
// entry of that name, put under its name in its turn, would replace another entry's file that
// is still being written ("big.bin.part" over the unfinished file of "big.bin"), or a folder
// that a later entry is put into would stand where a temporary file is.
#pragma once

#include <string>
#include <vector>

namespace engine {

enum class NameCase {
  Exact,    // Linux: "X.PART" and "x.part" are two names
  Ignored,  // Windows: they are one
};

// For every caption (code page 949, '\' or '/' between components), each path up to a
// component that ends in ".part" (compared in `nameCase`): a file, or a folder a later entry
// is put into. The paths keep the caption's bytes, with '\' between components; the list is
// sorted and holds each path once.
std::vector<std::string> PartNamePaths(const std::vector<std::string>& captions,
                                       NameCase nameCase);
// The same for UTF-16 paths (the names an entry is written to, a real name from the extension
// block among them), where no unit of a longer character is ever '.', '\' or '/' either.
std::vector<std::u16string> PartNamePaths(const std::vector<std::u16string>& paths,
                                          NameCase nameCase);

}  // namespace engine
