#include "archiver/entries/DroppedEntries.h"

#include <windows.h>

#include "archiver/text/ErrorText.h"
#include "archiver/entries/FindAllFiles.h"
#include "engine/FolderWalk.h"
#include "win32/File.h"
#include "win32/FolderLister.h"
#include "win32/Paths.h"
#include "win32/Text.h"

namespace archiver {

namespace {

bool IsPassedOver(const std::wstring& path) {
  const std::wstring name = NamePart(path);
  return engine::IsPassedOverName(std::u16string(name.begin(), name.end()));
}

// Every item below a dropped folder becomes a row (or is left out); the walker gives them in
// archive order. Captions are made from the full paths, so the walker's captions stay unused.
class Gathering : private engine::WalkVisitor<std::wstring> {
 public:
  void AddDropped(const std::wstring& path) {
    if (IsPassedOver(path)) return;
    // Captions are relative to the folder that holds the dropped item.
    const size_t baseLength = win::FolderPartLength(path.c_str());
    const bool folder = !win::IsFile(path.c_str()) && win::IsFolder(path.c_str());
    if (!folder) {
      // A dropped path that names nothing stays a row of its own, as a folder.
      Add(path, baseLength, /*fromScan=*/false);
      return;
    }
    baseLength_ = baseLength;
    win::FolderLister lister;
    engine::WalkFolder<std::wstring>(lister, path, std::string(), engine::WalkOptions(), *this);
  }

  DroppedEntries result;

 private:
  void Item(const engine::WalkedItem<std::wstring>& item, const std::string&) override {
    Add(item.path, baseLength_, /*fromScan=*/true);
  }
  // A folder whose name cannot be stored is left out, and so is each item below it, one by one.
  bool Folder(const engine::WalkedItem<std::wstring>& item, const std::string&,
              std::string*) override {
    Add(item.path, baseLength_, /*fromScan=*/true);
    return true;
  }
  void Unreadable(const std::wstring&, uint32_t) override {}  // a folder that lists nothing

  void Add(const std::wstring& path, size_t baseLength, bool fromScan) {
    DroppedEntry entry;
    entry.source = path;
    if (!CaptionOf(path, baseLength, &entry.caption)) {
      LeaveOut(path);
      return;
    }
    if (win::IsFile(path.c_str())) {
      win::File file = win::File::OpenRead(path.c_str(), win::File::Share::All);
      entry.size = file.valid() ? file.Size() : -1;
      if (entry.size < 0) {
        // A file whose size cannot be read is left out of the list.
        if (!result.unreadable.empty()) result.unreadable += "\r\n";
        result.unreadable += WithFullStop(CannotOpenText(path, ::GetLastError()));
        return;
      }
    } else if (fromScan && !win::IsFolder(path.c_str())) {
      LeaveOut(path);  // a pipe, a device, a link to nowhere: nothing to store
      return;
    } else {
      entry.folder = true;
    }
    result.entries.push_back(std::move(entry));
  }

  void LeaveOut(const std::wstring& path) {
    if (result.leftOut++ == 0) result.firstLeftOut = path;
  }

  size_t baseLength_ = 0;
};

}  // namespace

bool CaptionOf(const std::wstring& path, size_t baseLength, std::string* caption) {
  std::wstring relative = baseLength <= path.size() ? path.substr(baseLength) : std::wstring();
  if (!win::ToCp949(relative, caption)) return false;
  for (char c : *caption)
    if (c == '|' || static_cast<unsigned char>(c) < 32) return false;
  return true;
}

DroppedEntries GatherDroppedEntries(const std::vector<std::wstring>& paths) {
  Gathering gathering;
  for (const std::wstring& path : paths) gathering.AddDropped(path);
  return std::move(gathering.result);
}

}  // namespace archiver
