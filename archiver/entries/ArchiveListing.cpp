#include "archiver/entries/ArchiveListing.h"

#include "archiver/text/ErrorText.h"
#include "archive/ByteBuffer.h"
#include "win32/File.h"

namespace archiver {

namespace {

std::string ToString(kbp::Span s) { return std::string(s.data, s.size); }

bool AllDigits(kbp::Span s) {
  if (s.size == 0) return false;
  for (size_t i = 0; i < s.size; ++i)
    if (s.data[i] < '0' || s.data[i] > '9') return false;
  return true;
}

// The text of the verdict on a line that both programs refuse.
std::string RefusedLineText(kbp::Error e, const kbp::IndexFields& f, const std::wstring& archive) {
  if (e == kbp::Error::MissingField) return MissingFieldText(f.count);
  if (e == kbp::Error::BadNumber) {
    for (size_t i = 2; i <= 4 && i < f.count; ++i)
      if (!AllDigits(f.field[i])) return NotANumberText(ToString(f.field[i]));
  }
  return NotAnArchiveText(archive, kbp::Describe(e));
}

}  // namespace

ArchiveListing ListArchive(const std::wstring& path) {
  // The file is closed when this returns; the workers of an extraction open their own.
  win::File archive = win::File::OpenRead(path.c_str(), win::File::Share::All);
  if (!archive.valid()) throw AppError(CannotOpenText(path, ::GetLastError()));
  win::FileSource src(archive);
  ArchiveListing listing;
  if (kbp::Error e = kbp::LocateIndex(src, kbp::Layout::Plain, &listing.where);
      e != kbp::Error::None)
    throw AppError(NotAnArchiveText(path, kbp::Describe(e)));
  kbp::ByteBuffer text;
  if (kbp::Error e = kbp::ReadIndexText(src, listing.where, &text); e != kbp::Error::None)
    throw AppError(NotAnArchiveText(path, kbp::Describe(e)));

  kbp::LineReader lines(text);
  kbp::Span line;
  while (lines.Next(&line)) {
    kbp::IndexFields f = kbp::SplitIndexLine(line);
    kbp::IndexEntry entry;
    kbp::Error verdict = kbp::ParseIndexLine(line, &entry);
    ListedLine listed;
    listed.caption = f.count > 1 ? ToString(f.field[1]) : std::string();
    if (verdict != kbp::Error::None) {
      // Refused by both programs: its row stays as far as it got, and the listing stops.
      listing.lines.push_back(std::move(listed));
      listing.refusal = RefusedLineText(verdict, f, path);
      return listing;
    }
    listed.sound = true;
    listed.folder = entry.kind == kbp::EntryKind::Folder;
    listed.offset = entry.offset;
    listed.size = entry.size;
    listed.stored = entry.stored;
    listed.offsetText = ToString(f.field[2]);
    listed.storedText = ToString(f.field[4]);
    listing.lines.push_back(std::move(listed));
  }
  // Every file's block is checked against the file before anything is extracted.
  for (const ListedLine& l : listing.lines) {
    if (l.folder) continue;
    int64_t pos = 0;
    if (kbp::LocateEntryBlock(listing.where, l.offset, l.stored, &pos) != kbp::Error::None) {
      listing.refusal =
          NotAnArchiveText(path, "the block of \"" + l.caption + "\" lies outside the file");
      break;
    }
  }
  return listing;
}

}  // namespace archiver
