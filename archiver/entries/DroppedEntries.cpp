#include "archiver/entries/DroppedEntries.h"

#include <windows.h>

#include "archive/SubstituteNames.h"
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

  // Gives every entry its caption once the whole drop is known, so that a substitute never
  // takes a name that another entry of the drop holds as it is.
  DroppedEntries Finish() {
    kbp::IndexNames index(kbp::NameSource::Windows, win::HasExactCp949Form);
    for (const Pending& p : pending_) index.Add(p.names);
    for (Pending& p : pending_) {
      const std::u16string path = index.IndexPath(p.names);
      std::string& caption = p.entry.caption;
      if (!win::ToCp949(std::wstring(path.begin(), path.end()), &caption) || !Storable(caption)) {
        LeaveOut(p.entry.source);
        continue;
      }
      std::u16string real;
      for (const std::u16string& name : p.names) real += (real.empty() ? u"" : u"/") + name;
      std::u16string indexed = path;
      for (char16_t& c : indexed)
        if (c == u'\\') c = u'/';
      if (indexed != real) p.entry.realName = kbp::Utf16ToUtf8(real);
      result.entries.push_back(std::move(p.entry));
    }
    pending_.clear();
    return std::move(result);
  }

 private:
  struct Pending {
    DroppedEntry entry;
    std::vector<std::u16string> names;  // the real path's names below the drop's folder
  };

  // No index line can carry a '|' or a control character.
  static bool Storable(const std::string& caption) {
    for (char c : caption)
      if (c == '|' || static_cast<unsigned char>(c) < 32) return false;
    return true;
  }

  void Item(const engine::WalkedItem<std::wstring>& item, const std::string&) override {
    Add(item.path, baseLength_, /*fromScan=*/true);
  }
  // A folder is a row of its own; the walker goes on with its contents.
  bool Folder(const engine::WalkedItem<std::wstring>& item, const std::string&,
              std::string*) override {
    Add(item.path, baseLength_, /*fromScan=*/true);
    return true;
  }
  void Unreadable(const std::wstring&, uint32_t) override {}  // a folder that lists nothing

  void Add(const std::wstring& path, size_t baseLength, bool fromScan) {
    Pending p;
    DroppedEntry& entry = p.entry;
    entry.source = path;
    const std::wstring relative =
        baseLength <= path.size() ? path.substr(baseLength) : std::wstring();
    for (size_t start = 0;;) {
      const size_t end = relative.find(L'\\', start);
      const std::wstring name = relative.substr(start, end == std::wstring::npos ? end : end - start);
      p.names.emplace_back(name.begin(), name.end());
      if (end == std::wstring::npos) break;
      start = end + 1;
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
    pending_.push_back(std::move(p));
  }

  void LeaveOut(const std::wstring& path) {
    if (result.leftOut++ == 0) result.firstLeftOut = path;
  }

  size_t baseLength_ = 0;
  DroppedEntries result;
  std::vector<Pending> pending_;  // in archive order
};

}  // namespace

DroppedEntries GatherDroppedEntries(const std::vector<std::wstring>& paths) {
  Gathering gathering;
  for (const std::wstring& path : paths) gathering.AddDropped(path);
  return gathering.Finish();
}

}  // namespace archiver
