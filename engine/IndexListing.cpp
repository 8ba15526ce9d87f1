#include "engine/IndexListing.h"

#include <utility>

#include "archive/ByteBuffer.h"

namespace engine {

namespace {

std::string Text(kbp::Span s) { return std::string(s.data, s.size); }

kbp::Error ReadIndex(kbp::ByteSource& source, kbp::Layout layout, kbp::IndexLocation* where,
                     kbp::ByteBuffer* text) {
  if (kbp::Error e = kbp::LocateIndex(source, layout, where); e != kbp::Error::None) return e;
  return kbp::ReadIndexText(source, *where, text);
}

kbp::Error ReadAnyIndex(kbp::ByteSource& source, Layouts layouts, kbp::IndexLocation* where,
                        kbp::ByteBuffer* text) {
  kbp::Error e = ReadIndex(source, kbp::Layout::Plain, where, text);
  if (e == kbp::Error::None || e == kbp::Error::NoMemory || layouts == Layouts::PlainOnly)
    return e;
  // Perhaps a self-extractor: the archive behind a stub, the stub's length last. A stub length
  // of 0 is a plain archive that failed above.
  kbp::IndexLocation sfxWhere;
  kbp::ByteBuffer sfxText;
  if (ReadIndex(source, kbp::Layout::SelfExtractor, &sfxWhere, &sfxText) == kbp::Error::None &&
      sfxWhere.base != 0) {
    *where = sfxWhere;
    *text = std::move(sfxText);
    return kbp::Error::None;
  }
  return e;
}

}  // namespace

kbp::Error ReadIndexListing(kbp::ByteSource& source, Layouts layouts, IndexListing* out) {
  kbp::ByteBuffer text;
  if (kbp::Error e = ReadAnyIndex(source, layouts, &out->where, &text); e != kbp::Error::None)
    return e;
  kbp::LineReader lines(text);
  kbp::Span line;
  size_t number = 0;
  while (lines.Next(&line)) {
    ++number;
    const kbp::IndexFields f = kbp::SplitIndexLine(line);
    kbp::IndexEntry parsed;
    if (kbp::Error verdict = kbp::ParseIndexLine(line, &parsed); verdict != kbp::Error::None) {
      out->refusal = verdict;
      out->refusedLine = number;
      out->refusedFieldCount = f.count;
      for (size_t i = 0; i < f.count && i < kbp::kIndexFieldCount; ++i)
        out->refusedFields.push_back(Text(f.field[i]));
      return kbp::Error::None;
    }
    IndexedEntry entry;
    entry.kind = parsed.kind;
    entry.path = Text(parsed.path);
    entry.offset = parsed.offset;
    entry.size = parsed.size;
    entry.stored = parsed.stored;
    entry.offsetText = Text(f.field[2]);
    entry.storedText = Text(f.field[4]);
    entry.ratio = Text(f.field[5]);
    entry.line = number;
    out->entries.push_back(std::move(entry));
  }
  return kbp::Error::None;
}

const IndexedEntry* FirstBlockOutside(const IndexListing& listing) {
  for (const IndexedEntry& e : listing.entries) {
    if (e.kind != kbp::EntryKind::File) continue;
    int64_t position = 0;
    if (kbp::LocateEntryBlock(listing.where, e.offset, e.stored, &position) != kbp::Error::None)
      return &e;
  }
  return nullptr;
}

kbp::ExtensionState ReadLineExtras(kbp::ByteSource& source, const kbp::IndexLocation& where,
                                   size_t lines, std::vector<LineExtras>* out) {
  out->assign(lines, LineExtras());
  kbp::ExtensionTable table;
  const kbp::ExtensionState state = table.Read(source, where, lines);
  if (state != kbp::ExtensionState::Present) return state;
  for (size_t i = 0; i < lines; ++i) {
    const kbp::EntryExtras* extras = table.For(i);
    if (!extras) continue;
    LineExtras& line = (*out)[i];
    line.extras = *extras;
    line.realName.assign(extras->realName.data, extras->realName.size);
    line.linkTarget.assign(extras->linkTarget.data, extras->linkTarget.size);
    line.extras.realName = kbp::Span();
    line.extras.linkTarget = kbp::Span();
  }
  return state;
}

}  // namespace engine
