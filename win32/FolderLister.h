// The Windows lister under the walker (engine/FolderWalk.h): the items of a folder through
// FindFirstFileW/FindNextFileW, hidden, system and read-only ones included. Links and junctions
// are followed: a junction to a folder is a folder, identified by the folder it reaches.
#pragma once

#include <string>
#include <vector>

#include "engine/FolderLister.h"

namespace win {

class FolderLister : public engine::FolderLister<std::wstring> {
 public:
  // Items that are not folders are listed only when their names match `mask` (as "*.txt"
  // matches in FindFirstFileW); folders always.
  explicit FolderLister(std::wstring mask = L"*") : mask_(std::move(mask)) {}

  bool List(const std::wstring& folder, std::vector<engine::ListedItem<std::wstring>>* items,
            uint32_t* error) override;
  engine::ListedItem<std::wstring> Inspect(const std::wstring& path) override;
  std::wstring Join(const std::wstring& folder, const std::wstring& name) const override;

 private:
  std::wstring mask_;
};

}  // namespace win
