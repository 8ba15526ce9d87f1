#include "ArchiveIndex.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "EntryNames.h"
#include "posix/FileSource.h"

namespace kbptool {

namespace {

int64_t SaturatedSum(const std::vector<ListedEntry>& entries, int64_t ListedEntry::*field) {
  int64_t total = 0;
  for (const ListedEntry& e : entries) {
    if (e.kind != kbp::EntryKind::File) continue;
    total = e.*field > INT64_MAX - total ? INT64_MAX : total + e.*field;
  }
  return total;
}

}  // namespace

int64_t TotalSize(const std::vector<ListedEntry>& entries) {
  return SaturatedSum(entries, &ListedEntry::size);
}

int64_t TotalStored(const std::vector<ListedEntry>& entries) {
  return SaturatedSum(entries, &ListedEntry::stored);
}

std::string CoreErrorText(kbp::Error e) {
  switch (e) {
    case kbp::Error::Io:
      return "cannot be read";
    case kbp::Error::OutOfRange:
      return "is not an archive (a length points outside the file)";
    case kbp::Error::Damaged:
      return "is damaged (the data does not inflate)";
    case kbp::Error::Truncated:
      return "is damaged (the data ends early)";
    case kbp::Error::NoMemory:
      return "needs more memory than there is";
    case kbp::Error::MissingField:
      return "has an index line with fewer than six fields";
    case kbp::Error::ExtraField:
      return "has an index line with more than six fields";
    case kbp::Error::BadNumber:
      return "has an index line whose number is not a decimal number";
    default:
      return kbp::Describe(e);
  }
}

bool OpenArchive(const std::string& path, OpenedArchive* out, Console& console) {
  out->name = path;
  out->fd = posix::Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!out->fd.valid()) {
    console.Fatal(path + ": " + std::strerror(errno));
    return false;
  }
  posix::FileSource source(out->fd.get());
  engine::IndexListing index;
  if (kbp::Error e = engine::ReadIndexListing(source, engine::Layouts::PlainOrSelfExtractor, &index);
      e != kbp::Error::None) {
    console.Fail(e == kbp::Error::NoMemory ? kExitNoMemory : kExitFatal,
                 path + ": the archive " + CoreErrorText(e));
    return false;
  }
  if (index.refusal != kbp::Error::None) {
    std::string where = path + ": index line " + std::to_string(index.refusedLine);
    if (index.refusedFields.size() >= 2) where += " (\"" + ShownPath(index.refusedFields[1]) + "\")";
    console.Fatal(where + ": the archive " + CoreErrorText(index.refusal));
    return false;
  }
  out->where = index.where;
  out->entries = std::move(index.entries);
  return true;
}

}  // namespace kbptool
