#include "ArchiveIndex.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "EntryNames.h"
#include "posix/FileSource.h"
#include "posix/Signals.h"
#include "posix/TempFile.h"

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

// Gives each entry what the extension block holds for its line; the block's memory goes with it.
void ReadExtensions(kbp::ByteSource& source, OpenedArchive* archive, Console& console) {
  kbp::ExtensionTable table;
  switch (table.Read(source, archive->where, archive->entries.size())) {
    case kbp::ExtensionState::Absent:
      return;
    case kbp::ExtensionState::Damaged:
      console.Warn(archive->name +
                   ": the extension block is damaged: dates, attributes, real names and links "
                   "are not restored");
      return;
    case kbp::ExtensionState::Present:
      break;
  }
  for (size_t i = 0; i < archive->entries.size(); ++i) {
    const kbp::EntryExtras* extras = table.For(i);
    if (!extras) continue;
    ListedEntry& entry = archive->entries[i];
    entry.extras = *extras;
    entry.realName.assign(extras->realName.data, extras->realName.size);
    entry.linkTarget.assign(extras->linkTarget.data, extras->linkTarget.size);
    entry.extras.realName = kbp::Span();
    entry.extras.linkTarget = kbp::Span();
  }
}

// Only a file (or a whole disk) can be an archive: it is read from its end. Refused with the
// reason otherwise.
bool IsArchiveKind(const std::string& path, const struct stat& st, Console& console) {
  if (S_ISDIR(st.st_mode)) {
    console.Fatal(path + ": is a folder, not an archive");
    return false;
  }
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    console.Fatal(path + ": is not a file (a pipe, a socket or a device): an archive is read "
                  "from its end, so kbp takes only a file");
    return false;
  }
  return true;
}

}  // namespace

int64_t TotalSize(const std::vector<ListedEntry>& entries) {
  return SaturatedSum(entries, &ListedEntry::size);
}

int64_t TotalStored(const std::vector<ListedEntry>& entries) {
  return SaturatedSum(entries, &ListedEntry::stored);
}

std::string PathAsShown(const ListedEntry& entry, bool* exact) {
  if (exact) *exact = true;
  std::vector<std::string> components;
  std::string reason;
  if (!entry.realName.empty() &&
      ExtractedComponents(entry.path, entry.realName, &components, &reason)) {
    std::string joined;
    for (const std::string& c : components) joined += (joined.empty() ? "" : "/") + c;
    return joined;
  }
  return ShownPath(entry.path, exact);
}

std::string CoreErrorText(kbp::Error e) {
  switch (e) {
    case kbp::Error::Io:
      return "cannot be read";
    case kbp::Error::OutOfRange:
      return "is cut short or is not an archive (a length points outside the file)";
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

namespace {

// Opens the archive the user named: looked at before it is opened (a socket cannot be), and
// opened without blocking, so that a FIFO cannot hold the run until someone writes to it.
bool OpenNamed(const std::string& path, OpenedArchive* out, Console& console) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !IsArchiveKind(path, st, console)) return false;
  out->fd = posix::Fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!out->fd.valid() || ::fstat(out->fd.get(), &st) != 0) {
    console.Fatal(path + ": " + std::strerror(errno));
    return false;
  }
  if (!IsArchiveKind(path, st, console)) return false;
  ::fcntl(out->fd.get(), F_SETFL, ::fcntl(out->fd.get(), F_GETFL) & ~O_NONBLOCK);
  return true;
}

// Standard input, read where it is when it is a file, else spooled whole first.
bool OpenStandardInput(OpenedArchive* out, Console& console) {
  out->fd = posix::SeekableStandardInput();
  if (out->fd.valid()) return true;
  if (errno == EINTR && posix::Interrupted())
    console.Fail(kExitInterrupted, "interrupted");
  else
    console.Fatal("-: standard input could not be read: " + std::string(std::strerror(errno)));
  return false;
}

}  // namespace

bool OpenArchive(const std::string& path, OpenedArchive* out, Console& console) {
  out->name = path;
  if (!(path == "-" ? OpenStandardInput(out, console) : OpenNamed(path, out, console)))
    return false;
  posix::FileSource source(out->fd.get());
  engine::IndexListing index;
  if (kbp::Error e =
          engine::ReadIndexListing(source, engine::Layouts::PlainOrSelfExtractor, &index);
      e != kbp::Error::None) {
    console.Fail(e == kbp::Error::NoMemory ? kExitNoMemory : kExitFatal,
                 path + ": the archive " + CoreErrorText(e));
    return false;
  }
  if (index.refusal != kbp::Error::None) {
    std::string where = path + ": index line " + std::to_string(index.refusedLine);
    if (index.refusedFields.size() >= 2)
      where += " (\"" + ShownPath(index.refusedFields[1]) + "\")";
    console.Fatal(where + ": the archive " + CoreErrorText(index.refusal));
    return false;
  }
  out->where = index.where;
  out->entries.reserve(index.entries.size());
  for (engine::IndexedEntry& entry : index.entries) {
    out->entries.emplace_back();
    static_cast<engine::IndexedEntry&>(out->entries.back()) = std::move(entry);
  }
  ReadExtensions(source, out, console);
  return true;
}

}  // namespace kbptool
