/*
 * Works out which full paths temporary files must avoid, folded to upper case and sorted once, so
 * that a query is one fold and a binary search.
 */
#include "archiver/runs/ReservedPartNames.h"

#include <windows.h>

#include <algorithm>

#include "engine/PartNames.h"

namespace archiver {

namespace {

// Names compared as the file system compares them: without regard to case.
std::wstring Folded(std::wstring s) {
  if (!s.empty()) ::CharUpperBuffW(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

}  // namespace

ReservedPartNames::ReservedPartNames(const std::wstring& folder,
                                     const std::vector<std::wstring>& paths) {
  std::vector<std::u16string> units;
  for (const std::wstring& path : paths) units.emplace_back(path.begin(), path.end());
  for (const std::u16string& path : engine::PartNamePaths(units, engine::NameCase::Ignored))
    folded_.push_back(Folded(folder + std::wstring(path.begin(), path.end())));
  // The binary search in IsReserved relies on this order.
  std::sort(folded_.begin(), folded_.end());
}

bool ReservedPartNames::IsReserved(const wchar_t* path, const void* self) {
  // `self` is the object Names() was called on, which must outlive the use of its result.
  const auto& names = static_cast<const ReservedPartNames*>(self)->folded_;
  return !names.empty() && std::binary_search(names.begin(), names.end(), Folded(path));
}

}  // namespace archiver
