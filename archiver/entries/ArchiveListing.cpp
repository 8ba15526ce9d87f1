#include "archiver/entries/ArchiveListing.h"

#include "archiver/text/ErrorText.h"
#include "engine/IndexListing.h"
#include "win32/File.h"

namespace archiver {

namespace {

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The text of the verdict on a line that both programs refuse.
std::string RefusedLineText(const engine::IndexListing& index, const std::wstring& archive) {
  const std::vector<std::string>& f = index.refusedFields;
  if (index.refusal == kbp::Error::MissingField) return MissingFieldText(index.refusedFieldCount);
  if (index.refusal == kbp::Error::BadNumber) {
    for (size_t i = 2; i <= 4 && i < f.size(); ++i)
      if (!AllDigits(f[i])) return NotANumberText(f[i]);
  }
  return NotAnArchiveText(archive, kbp::Describe(index.refusal));
}

ListedLine LineOf(const engine::IndexedEntry& e) {
  ListedLine line;
  line.caption = e.path;
  line.sound = true;
  line.folder = e.kind == kbp::EntryKind::Folder;
  line.offset = e.offset;
  line.size = e.size;
  line.stored = e.stored;
  line.offsetText = e.offsetText;
  line.storedText = e.storedText;
  return line;
}

// Gives each line what the extension block holds for it; the block's memory goes with it.
void ReadExtensions(kbp::ByteSource& src, ArchiveListing* listing) {
  std::vector<engine::LineExtras> lines;
  listing->extensionDamaged = engine::ReadLineExtras(src, listing->where, listing->lines.size(),
                                                     &lines) == kbp::ExtensionState::Damaged;
  for (size_t i = 0; i < lines.size(); ++i)
    static_cast<engine::LineExtras&>(listing->lines[i]) = std::move(lines[i]);
}

}  // namespace

ArchiveListing ListArchive(const std::wstring& path) {
  // The file is closed when this returns; the workers of an extraction open their own.
  win::File archive = win::File::OpenRead(path.c_str(), win::File::Share::All);
  if (!archive.valid()) throw AppError(CannotOpenText(path, ::GetLastError()));
  win::FileSource src(archive);
  engine::IndexListing index;
  if (kbp::Error e = engine::ReadIndexListing(src, engine::Layouts::PlainOnly, &index);
      e != kbp::Error::None)
    throw AppError(NotAnArchiveText(path, kbp::Describe(e)));

  ArchiveListing listing;
  listing.where = index.where;
  for (const engine::IndexedEntry& e : index.entries) listing.lines.push_back(LineOf(e));
  if (index.refusal != kbp::Error::None) {
    // Refused by both programs: its row stays as far as it got, and the listing stops.
    ListedLine refused;
    if (index.refusedFields.size() > 1) refused.caption = index.refusedFields[1];
    listing.lines.push_back(std::move(refused));
    listing.refusal = RefusedLineText(index, path);
    return listing;
  }
  // Every file's block is checked against the file before anything is extracted.
  if (const engine::IndexedEntry* outside = engine::FirstBlockOutside(index))
    listing.refusal =
        NotAnArchiveText(path, "the block of \"" + outside->path + "\" lies outside the file");
  ReadExtensions(src, &listing);
  return listing;
}

}  // namespace archiver
