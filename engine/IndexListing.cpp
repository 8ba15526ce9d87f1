/*
 * Turns an archive's index stream into judged entries, a summary of counts and totals, or a full
 * listing in memory. IndexEntries sits at the bottom: it pulls a line, splits and parses it, and
 * stops at the first refused one. SummarizeIndex drives it over the whole stream and settles which
 * layout applies; ReadIndexListing runs that first, then opens the stream again at the location
 * found and collects the entries. ReadLineExtras fills a separate array, one element per index
 * line.
 */
#include "engine/IndexListing.h"

#include <utility>

namespace engine {

namespace {

void Assign(std::string* to, kbp::Span s) { to->assign(s.data, s.size); }

// The test subtracts so that the sum itself cannot overflow: with total at INT64_MAX - 5 and more
// at 10, 10 > 5 gives INT64_MAX. It needs a total that is not negative, or the subtraction would
// overflow.
int64_t SaturatedAdd(int64_t total, int64_t more) {
  return more > INT64_MAX - total ? INT64_MAX : total + more;
}

kbp::Error Summarize(kbp::ByteSource& source, kbp::Layout layout, IndexSummary* out) {
  *out = IndexSummary();
  if (kbp::Error e = kbp::LocateIndex(source, layout, &out->where); e != kbp::Error::None)
    return e;
  IndexEntries entries;
  if (kbp::Error e = entries.Open(source, out->where); e != kbp::Error::None) return e;
  IndexedEntry entry;
  while (entries.Next(&entry)) {
    if (entry.kind == kbp::EntryKind::Folder) {
      ++out->folders;
    } else {
      ++out->files;
      out->totalSize = SaturatedAdd(out->totalSize, entry.size);
      out->totalStored = SaturatedAdd(out->totalStored, entry.stored);
    }
  }
  out->refusal = entries.refusal();
  if (entries.refusal().verdict != kbp::Error::None) {
    // The lines after a refused one are not judged, but the stream must be whole all the same.
    kbp::IndexLineStream rest;
    if (kbp::Error e = rest.Open(source, out->where); e != kbp::Error::None) return e;
    kbp::Span line;
    while (rest.Next(&line)) {
    }
    // The stream of `entries` stopped at the refused line, so only this second stream can tell
    // whether the rest is readable.
    return rest.error();
  }
  return entries.error();
}

}  // namespace

kbp::Error IndexEntries::Open(kbp::ByteSource& source, const kbp::IndexLocation& where) {
  refusal_ = IndexRefusal();
  return lines_.Open(source, where);
}

bool IndexEntries::Next(IndexedEntry* entry) {
  // A refusal is final until the next Open: without this test another call would read on past the
  // refused line.
  if (refusal_.verdict != kbp::Error::None) return false;
  kbp::Span line;
  if (!lines_.Next(&line)) return false;
  // The split is kept beside the parse because the parsed entry gives offsets and sizes as
  // numbers, while the texts as stored come from the fields.
  const kbp::IndexFields f = kbp::SplitIndexLine(line);
  kbp::IndexEntry parsed;
  if (kbp::Error verdict = kbp::ParseIndexLine(line, &parsed); verdict != kbp::Error::None) {
    refusal_.verdict = verdict;
    refusal_.line = lines_.Lines();
    refusal_.fieldCount = f.count;
    // A line may have more fields than the array holds. The count recorded above stays the true
    // one, and only the texts are cut off.
    for (size_t i = 0; i < f.count && i < kbp::kIndexFieldCount; ++i)
      refusal_.fields.emplace_back(f.field[i].data, f.field[i].size);
    return false;
  }
  entry->kind = parsed.kind;
  Assign(&entry->path, parsed.path);
  entry->offset = parsed.offset;
  entry->size = parsed.size;
  entry->stored = parsed.stored;
  Assign(&entry->offsetText, f.field[2]);
  Assign(&entry->storedText, f.field[4]);
  Assign(&entry->ratio, f.field[5]);
  entry->line = lines_.Lines();
  return true;
}

kbp::Error SummarizeIndex(kbp::ByteSource& source, Layouts layouts, IndexSummary* out) {
  kbp::Error e = Summarize(source, kbp::Layout::Plain, out);
  // Running out of memory says nothing about the layout, so it is returned at once and no second
  // reading is tried.
  if (e == kbp::Error::None || e == kbp::Error::NoMemory || layouts == Layouts::PlainOnly)
    return e;
  // Perhaps a self-extractor: the archive behind a stub, the stub's length last. A stub length
  // of 0 is a plain archive that failed above.
  IndexSummary sfx;
  // The second try fills its own summary, so when it fails the caller still gets the plain
  // reading's error and summary.
  if (Summarize(source, kbp::Layout::SelfExtractor, &sfx) == kbp::Error::None &&
      sfx.where.base != 0) {
    *out = std::move(sfx);
    return kbp::Error::None;
  }
  return e;
}

kbp::Error ReadIndexListing(kbp::ByteSource& source, Layouts layouts, IndexListing* out) {
  IndexSummary summary;
  if (kbp::Error e = SummarizeIndex(source, layouts, &summary); e != kbp::Error::None) return e;
  out->where = summary.where;
  IndexEntries entries;
  if (kbp::Error e = entries.Open(source, summary.where); e != kbp::Error::None) return e;
  IndexedEntry entry;
  while (entries.Next(&entry)) out->entries.push_back(entry);
  // Next returns false for three reasons. A refused line is a result and is handed on below; a
  // stream error without a refusal fails the call.
  if (entries.refusal().verdict == kbp::Error::None && entries.error() != kbp::Error::None)
    return entries.error();  // the file changed since it was read through
  out->refusal = entries.refusal().verdict;
  out->refusedLine = entries.refusal().line;
  out->refusedFields = entries.refusal().fields;
  out->refusedFieldCount = entries.refusal().fieldCount;
  return kbp::Error::None;
}

// The pointer goes into listing.entries, so it holds only while that vector is unchanged. Folders
// are passed over.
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
  // Sized before the table is read, so the caller can index every line whatever state is returned.
  out->assign(lines, LineExtras());
  kbp::ExtensionTable table;
  const kbp::ExtensionState state = table.Read(source, where, lines);
  if (state != kbp::ExtensionState::Present) return state;
  // Indexes here start at 0, while IndexedEntry::line starts at 1.
  for (size_t i = 0; i < lines; ++i)
    if (const kbp::EntryExtras* extras = table.For(i)) KeepLineExtras(extras, &(*out)[i]);
  return state;
}

void KeepLineExtras(const kbp::EntryExtras* extras, LineExtras* line) {
  if (!extras) {
    *line = LineExtras();
    return;
  }
  line->extras = *extras;
  line->realName.assign(extras->realName.data, extras->realName.size);
  line->linkTarget.assign(extras->linkTarget.data, extras->linkTarget.size);
  line->pieces.assign(extras->pieces.data, extras->pieces.size);
  // The copied spans still point into the memory `extras` refers to, which may go before `line`
  // does, so they are emptied once the strings hold the bytes.
  line->extras.realName = kbp::Span();
  line->extras.linkTarget = kbp::Span();
  line->extras.pieces = kbp::Span();
}

}  // namespace engine
