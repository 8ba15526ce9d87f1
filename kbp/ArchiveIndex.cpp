/*
 * Turns a path or standard input into a checked archive and then walks its entries. OpenArchive
 * gets a descriptor, reads the whole index for its verdict and totals, and checks the extension
 * block, reporting each refusal on the console. ArchiveEntries makes a fresh pass over the same
 * descriptor and pairs each line with its extension records. As the file may change between the
 * two readings, the second keeps its own errors, which failure() turns into words once Next has
 * given false.
 */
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

std::string PathAsShown(const ListedEntry& entry, bool* exact) {
  if (exact) *exact = true;
  std::vector<std::string> components;
  std::string reason;
  // A real name that ExtractedComponents refuses is not shown; the index path stands in for it,
  // and the reason is dropped.
  if (!entry.realName.empty() &&
      ExtractedComponents(entry.path, entry.realName, &components, &reason)) {
    std::string joined;
    for (const std::string& c : components) joined += (joined.empty() ? "" : "/") + c;
    return joined;
  }
  return ShownPath(entry.path, exact);
}

// The texts are predicates, because the callers put "the archive" in front of them.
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
    case kbp::Error::LineTooLong:
      return "has an index line longer than any archive holds";
    default:
      return kbp::Describe(e);
  }
}

namespace {

// Opens the archive the user named: looked at before it is opened (a socket cannot be), and
// opened without blocking, so that a FIFO cannot hold the run until someone writes to it.
bool OpenNamed(const std::string& path, OpenedArchive* out, Console& console) {
  struct stat st;
  // A stat that fails is not reported here: the open below then meets the path itself, and its
  // errno gives the message.
  if (::stat(path.c_str(), &st) == 0 && !IsArchiveKind(path, st, console)) return false;
  out->fd = posix::Fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!out->fd.valid() || ::fstat(out->fd.get(), &st) != 0) {
    console.Fatal(path + ": " + std::strerror(errno));
    return false;
  }
  // The path may have come to name something else between stat and open, so the kind is judged
  // again on the descriptor that will be read.
  if (!IsArchiveKind(path, st, console)) return false;
  ::fcntl(out->fd.get(), F_SETFL, ::fcntl(out->fd.get(), F_GETFL) & ~O_NONBLOCK);
  return true;
}

// Standard input, read where it is when it is a file, else spooled whole first.
bool OpenStandardInput(OpenedArchive* out, Console& console) {
  out->fd = posix::SeekableStandardInput();
  if (out->fd.valid()) return true;
  // EINTR alone does not tell that the user broke off the run, so Interrupted() is asked too
  // before the exit code for an interruption is used.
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
  engine::IndexSummary index;
  if (kbp::Error e =
          engine::SummarizeIndex(source, engine::Layouts::PlainOrSelfExtractor, &index);
      e != kbp::Error::None) {
    console.Fail(e == kbp::Error::NoMemory ? kExitNoMemory : kExitFatal,
                 path + ": the archive " + CoreErrorText(e));
    return false;
  }
  // SummarizeIndex can succeed and still carry a refused line, so its return value alone does not
  // clear the archive.
  if (index.refusal.verdict != kbp::Error::None) {
    std::string where = path + ": index line " + std::to_string(index.refusal.line);
    // The path is the second field, so a line refused with fewer than two fields is told by its
    // number only.
    if (index.refusal.fields.size() >= 2)
      where += " (\"" + ShownPath(index.refusal.fields[1]) + "\")";
    console.Fatal(where + ": the archive " + CoreErrorText(index.refusal.verdict));
    return false;
  }
  out->where = index.where;
  out->files = index.files;
  out->folders = index.folders;
  out->totalSize = index.totalSize;
  out->totalStored = index.totalStored;
  kbp::ExtensionStream extensions;
  switch (extensions.Check(source, out->where)) {
    case kbp::ExtensionState::Absent:
      break;
    // The archive still opens, but out->extensions stays false, so ArchiveEntries never starts on
    // the block and entries come with their index paths.
    case kbp::ExtensionState::Damaged:
      console.Warn(path +
                   ": the extension block is damaged: dates, attributes, real names and links "
                   "are not restored");
      break;
    case kbp::ExtensionState::Present:
      out->extensions = true;
      break;
  }
  return true;
}

// The archive is held by reference and its descriptor is read throughout the pass, so it must
// outlive this object. A constructor has no result to return, so failures wait in opened_ and
// extensionsLost_ for Next and failure().
ArchiveEntries::ArchiveEntries(const OpenedArchive& archive)
    : archive_(archive), source_(archive.fd.get()) {
  opened_ = entries_.Open(source_, archive.where);
  if (archive.extensions && !extensions_.Begin(source_, archive.where)) extensionsLost_ = true;
}

bool ArchiveEntries::Next(ListedEntry* entry) {
  if (opened_ != kbp::Error::None || extensionsLost_ || !entries_.Next(entry)) return false;
  const kbp::EntryExtras* extras = archive_.extensions ? extensions_.For(entry->line - 1) : nullptr;
  // A block that was sound when the archive was opened and cannot be read now: the entries are
  // not given without what it holds for them (their names, their links).
  if (archive_.extensions && extensions_.error() != kbp::Error::None) {
    // *entry already holds the index line here, but the caller must not use it after false. The
    // flag also makes each later call give false.
    extensionsLost_ = true;
    return false;
  }
  engine::KeepLineExtras(extras, entry);
  return true;
}

// An index error is told before a lost extension block. An empty result after Next gave false
// means that the entries simply ended.
std::string ArchiveEntries::failure() const {
  kbp::Error e = opened_ != kbp::Error::None ? opened_ : entries_.error();
  // OpenArchive turned away any archive with a refused line, so a refusal met in this pass means
  // that the file's content is no longer the same.
  if (e == kbp::Error::None && entries_.refusal().verdict != kbp::Error::None)
    e = entries_.refusal().verdict;
  if (e == kbp::Error::None && extensionsLost_)
    return archive_.name + ": the extension block cannot be read again (the archive changed "
           "while it was read)";
  if (e == kbp::Error::None) return std::string();
  return archive_.name + ": the archive " + CoreErrorText(e) + " (it changed while it was read)";
}

}  // namespace kbptool
