#include "ExtractJob.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "EntryNames.h"
#include "archive/ByteBuffer.h"
#include "archive/EntryCodec.h"
#include "archive/WholeInflate.h"
#include "engine/ExtractRows.h"
#include "posix/FileSource.h"
#include "posix/FileStamp.h"
#include "posix/Signals.h"
#include "posix/TargetTree.h"

namespace kbptool {

namespace {

// Where an entry's bytes go: the temporary file, a stream (-O), or nowhere; counted for the
// progress line. In a file, runs of zero bytes are skipped over rather than written, so that a
// sparse file comes out sparse; Finish sets the file's length.
class EntrySink : public kbp::ByteSink {
 public:
  static constexpr size_t kHoleUnit = 65536;

  EntrySink(int fd, bool holes, Console& console) : fd_(fd), holes_(holes), console_(console) {}
  bool Write(const void* data, size_t n) override {
    console_.Advance(static_cast<int64_t>(n));
    if (fd_ < 0) return true;
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      const size_t unit = n < kHoleUnit ? n : kHoleUnit;
      if (holes_ && AllZero(p, unit)) {
        hole_ += static_cast<int64_t>(unit);
      } else if (!Skip() || !posix::WriteAll(fd_, p, unit)) {
        error_ = errno;
        return false;
      }
      length_ += static_cast<int64_t>(unit);
      p += unit;
      n -= unit;
    }
    return true;
  }
  // After the last piece: the file's length, holes at its end included.
  bool Finish() {
    if (fd_ < 0 || hole_ == 0) return true;
    if (::ftruncate(fd_, length_) == 0) return true;
    error_ = errno;
    return false;
  }
  int error() const { return error_; }

 private:
  static bool AllZero(const char* p, size_t n) {
    return p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0;
  }
  bool Skip() {
    if (hole_ == 0) return true;
    if (::lseek(fd_, hole_, SEEK_CUR) < 0) return false;
    hole_ = 0;
    return true;
  }

  int fd_;
  bool holes_;
  Console& console_;
  int64_t length_ = 0;
  int64_t hole_ = 0;
  int error_ = 0;
};

// A set of paths of fixed size that may answer yes for a path it was not given, never no for
// one it was given: the names no temporary file takes, however many an index holds. A name it
// wrongly takes for reserved only makes a worker take the next temporary name.
class PathFilter {
 public:
  PathFilter() : bits_(kBits / 64, 0) {}
  void Add(const std::string& path) {
    for (uint64_t h : Hashes(path)) bits_[h / 64 % bits_.size()] |= uint64_t(1) << (h % 64);
    any_ = true;
  }
  bool MayHold(const std::string& path) const {
    if (!any_) return false;
    for (uint64_t h : Hashes(path))
      if (!(bits_[h / 64 % bits_.size()] & (uint64_t(1) << (h % 64)))) return false;
    return true;
  }

 private:
  static constexpr size_t kBits = size_t(1) << 23;  // a megabyte
  static std::array<uint64_t, 2> Hashes(const std::string& path) {
    uint64_t a = 14695981039346656037ull, b = 5381;
    for (unsigned char c : path) {
      a = (a ^ c) * 1099511628211ull;
      b = b * 33 + c;
    }
    return {a, b * 0x9E3779B97F4A7C15ull};
  }
  std::vector<uint64_t> bits_;
  bool any_ = false;
};

// The console's front end of an extraction or a test. The engine feeds the rows from the index
// as it is read (NextRow: a window of kWindow entries, each in slot row % kWindow) and claims them
// in index order on every worker, a row waiting for an earlier one that lands on its path
// (PlaceOf); each worker makes its entry's file (or inflates it to nowhere) and puts it under its
// name itself, and the commit in row order marks what waits for the end (links, folders'
// stamps), made in passes over the index of their own once every file is written.
class Job : public engine::ExtractFrontEnd {
 public:
  static constexpr size_t kWindow = 4096;
  // Passes over the index for the folders' stamps, one a depth, deepest first (StampFolders).
  static constexpr size_t kMaxStampPasses = 64;

  Job(OpenedArchive& archive, const ExtractSettings& settings, Console& console)
      : archive_(archive),
        settings_(settings),
        console_(console),
        slots_(kWindow),
        rows_(*this, engine::ExtractRows::Fed{kWindow},
              settings.workers < 1 || settings.stream >= 0 ? 1 : settings.workers) {}

  void Run() {
    if (Writes()) {
      if (int e = tree_.Open(settings_.folder)) {
        console_.Fatal(settings_.folder + ": " + std::strerror(e));
        return;
      }
      if (!ReserveEntryNames()) return;
      struct stat st;
      if (::fstat(archive_.fd.get(), &st) == 0) archiveFile_ = st;
    }
    console_.StartProgress(ChosenSize());

    deferredRows_.assign(archive_.entryCount(), false);
    entries_.emplace(archive_);
    rows_.Start();
    // Ctrl-C reaches the workers as the engine's cancel; the progress line is drawn here.
    while (!rows_.WaitEnded(std::chrono::milliseconds(100))) {
      if (posix::Interrupted()) rows_.Cancel();
      console_.Draw();
    }
    rows_.Join();
    console_.FinishProgress();
    if (posix::Interrupted()) {
      console_.Fail(kExitInterrupted, "interrupted");
      return;
    }
    if (!Writes() || outOfMemory_.load()) return;
    // Links only now, so that no file of this archive is written through one; folders' times
    // last, as writing into a folder changes its time.
    MakeLinks();
    StampFolders();
  }

 private:
  // The bytes the chosen entries give: a pass over the index of its own when patterns choose
  // them, asked of a copy of the patterns, so the run's own count is left as it is.
  int64_t ChosenSize() const {
    if (!settings_.chosen || settings_.chosen->all()) return archive_.totalSize;
    ChosenEntries probe = *settings_.chosen;
    ArchiveEntries entries(archive_);
    ListedEntry entry;
    int64_t total = 0;
    while (entries.Next(&entry))
      if (entry.kind == kbp::EntryKind::File && probe.Chooses(entry))
        total = entry.size > INT64_MAX - total ? INT64_MAX : total + entry.size;
    return total;
  }

  // Files and folders are made on disk (not a test, not -O).
  bool Writes() const { return settings_.write && settings_.stream < 0; }

  bool StopRequested() const {
    return posix::Interrupted() || outOfMemory_.load() || writeFailed_.load() ||
           rows_.CancelRequested();
  }

  // The first `count` components as one key, '/' between them.
  static std::string Joined(const std::vector<std::string>& components, size_t count) {
    std::string key;
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) key += '/';
      key += components[i];
    }
    return key;
  }

  // Every file and folder that an entry makes and that has the shape of a temporary name
  // ("x.part", "x (2).part"): no worker writes a file under such a name,
  // where another worker's file or folder would take the name from under it. Names differ in
  // case here, as the system tells them apart. Judged on the names an entry is written to, a
  // real name from the extension block included (its separators and bytes are not a caption's,
  // so the components are compared here rather than through engine::PartNamePaths).
  // A pass over the index of its own; false when it could not be read again (said).
  bool ReserveEntryNames() {
    static const std::string kSuffix = ".part";
    std::vector<std::string> components;
    std::string reason;
    ArchiveEntries entries(archive_);
    ListedEntry entry;
    while (entries.Next(&entry)) {
      // '.' is never a trail byte of code page 949: a path without these bytes has no such name.
      if (entry.path.find(kSuffix) == std::string::npos &&
          entry.realName.find(kSuffix) == std::string::npos)
        continue;
      if (!ExtractedComponents(entry.path, entry.realName, &components, &reason)) continue;
      for (size_t i = 0; i < components.size(); ++i) {
        const std::string& c = components[i];
        if (c.size() >= kSuffix.size() &&
            c.compare(c.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
          reserved_.Add(Joined(components, i + 1));
      }
    }
    if (std::string failure = entries.failure(); !failure.empty()) {
      console_.Fatal(failure);
      return false;
    }
    return true;
  }

  void NoMemory() {
    if (outOfMemory_.exchange(true)) return;
    console_.Fail(kExitNoMemory, "out of memory");
    rows_.Cancel();
  }

  std::string Named(const ListedEntry& e) const { return ShownPath(e.path); }

  // A row of the window: the entry, where it goes, and whether its work waits for the end.
  struct Slot {
    ListedEntry entry;
    bool placed = false;                  // the path is accepted: `components`
    std::vector<std::string> components;  // the names it is written to
    std::string refusal;                  // why not, otherwise
    bool deferred = false;                // set by its worker: a link, a folder's stamp
  };
  Slot& SlotOf(size_t row) { return slots_[row % kWindow]; }

  // The folder of the last file a worker wrote, kept open: entries of one folder come one
  // after the other, and each would otherwise open every component of its path again.
  class FolderCache {
   public:
    // The descriptor of the folder of `components` (all but the last), made when missing; -1
    // with *error set when it cannot be.
    int Open(const posix::TargetTree& tree, const std::vector<std::string>& components,
             int* error) {
      const size_t depth = components.size() - 1;
      if (fd_.valid() && path_.size() == depth &&
          std::equal(path_.begin(), path_.end(), components.begin()))
        return fd_.get();
      fd_ = tree.OpenFolder(components, depth, true, error);
      if (!fd_.valid()) return -1;
      path_.assign(components.begin(), components.begin() + depth);
      return fd_.get();
    }

    // A folder line that repeats the last one this worker made has nothing left to do: no entry
    // of an archive takes a folder away again.
    bool MadeLast(const std::vector<std::string>& components) const {
      return madeLast_ == components;
    }
    void RememberMade(const std::vector<std::string>& components) { madeLast_ = components; }

   private:
    std::vector<std::string> path_;
    posix::Fd fd_;
    std::vector<std::string> madeLast_;
  };

  // One worker's tools, kept from one entry to the next.
  class Worker : public engine::ExtractWorker {
   public:
    explicit Worker(Job& job) : job_(job) {}
    void Work(size_t row) override {
      if (job_.StopRequested()) return;
      job_.DoEntry(job_.SlotOf(row), inflaters_, cache_);
    }

   private:
    Job& job_;
    kbp::EntryInflaters inflaters_;
    FolderCache cache_;
  };
  std::unique_ptr<engine::ExtractWorker> NewWorker() override {
    return std::make_unique<Worker>(*this);
  }
  // In row order, with the token: a link, or a folder's time and mode, waits until every file is
  // written; the lists are made here, so no lock guards them and their order is the index's.
  bool CommitRow(size_t row) override {
    const Slot& slot = SlotOf(row);
    // Marked by index line: with patterns, rows count only the lines chosen.
    const size_t line = slot.entry.line - 1;
    if (!slot.deferred || !slot.placed || line >= deferredRows_.size()) return true;
    deferredRows_[line] = true;
    if (slot.entry.linkTarget.empty())
      stampDepths_.insert(slot.components.size());
    else
      anyLinks_ = true;
    return true;
  }
  // Under the run's lock: the next line of the index into its slot.
  // Lines that the patterns do not choose are passed over here: they never become rows.
  bool NextRow(size_t row) override {
    Slot& slot = SlotOf(row);
    for (;;) {
      if (!entries_->Next(&slot.entry)) {
        if (std::string failure = entries_->failure(); !failure.empty())
          throw std::runtime_error(failure);
        if (settings_.chosen) settings_.chosen->ReachedEnd();
        return false;
      }
      if (!settings_.chosen || settings_.chosen->Chooses(slot.entry)) break;
    }
    slot.deferred = false;
    slot.refusal.clear();
    slot.placed = Writes() && ExtractedComponents(slot.entry.path, slot.entry.realName,
                                                         &slot.components, &slot.refusal);
    return true;
  }
  bool PlaceOf(size_t row, engine::RowPlace* place) override {
    const Slot& slot = SlotOf(row);
    if (!slot.placed) return false;
    place->components = slot.components;
    place->file = slot.entry.kind == kbp::EntryKind::File;
    return true;
  }
  void Ended(const engine::ExtractEnding& ending) override {
    if (ending.kind == engine::ExtractEnding::Failed && !outOfMemory_.load())
      console_.Fatal(ending.failure);
  }
  std::string ExceptionText(const std::string& fallback) override {
    try {
      throw;
    } catch (const std::bad_alloc&) {
      NoMemory();
    } catch (...) {
    }
    return fallback;
  }

  void DoEntry(Slot& slot, kbp::EntryInflaters& inflaters, FolderCache& cache) {
    const ListedEntry& entry = slot.entry;
    if (!settings_.write) {
      if (entry.kind == kbp::EntryKind::File) Inflate(entry, -1, inflaters);
      return;
    }
    if (settings_.stream >= 0) {
      if (entry.kind == kbp::EntryKind::File && entry.linkTarget.empty())
        Inflate(entry, settings_.stream, inflaters);
      return;
    }
    if (!slot.placed) {
      console_.Warn(Named(entry) + ": not extracted: " + slot.refusal);
      return;
    }
    const std::vector<std::string>& components = slot.components;
    int error = 0;
    if (entry.kind == kbp::EntryKind::Folder) {
      if (!cache.MadeLast(components)) {
        if (!tree_.OpenFolder(components, components.size(), true, &error).valid()) {
          console_.Warn(Named(entry) + ": the folder could not be made: " + std::strerror(error));
          return;
        }
        cache.RememberMade(components);
      }
      if (entry.extras.hasTime || entry.extras.hasMode) slot.deferred = true;
      return;
    }
    if (!entry.linkTarget.empty()) {
      slot.deferred = true;
      return;
    }
    const int folder = cache.Open(tree_, components, &error);
    if (folder < 0) {
      console_.Warn(Named(entry) + ": its folder could not be made: " + std::strerror(error));
      return;
    }
    const std::string& name = components.back();
    if (IsTheArchive(folder, name)) {
      console_.Warn(Named(entry) + ": not extracted: it would replace the archive being read");
      return;
    }
    if (settings_.keepExisting && posix::ExistsIn(folder, name)) return;
    posix::PartFile part;
    const std::string folderKey = Joined(components, components.size() - 1);
    auto reserved = [&](const std::string& partName) {
      return reserved_.MayHold(folderKey.empty() ? partName : folderKey + "/" + partName);
    };
    if (int e = part.Create(folder, name, reserved)) {
      console_.Warn(Named(entry) + ": not written: " + std::strerror(e));
      return;
    }
    if (!Inflate(entry, part.fd(), inflaters)) return;  // the part file goes
    if (int e = StampFile(part.fd(), entry.extras))
      console_.Warn(Named(entry) + ": its date or mode could not be set: " + std::strerror(e));
    int e = part.Commit(settings_.keepExisting);
    if (e == EEXIST && settings_.keepExisting) return;  // made meanwhile: kept
    if (e != 0) console_.Warn(Named(entry) + ": not written: " + std::strerror(e));
  }

  // True when `name` in `folder` is the archive itself (under any of its names).
  bool IsTheArchive(int folder, const std::string& name) const {
    struct stat st;
    return archiveFile_ && ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           st.st_dev == archiveFile_->st_dev && st.st_ino == archiveFile_->st_ino;
  }

  // Inflates a file entry into `fd` (or nowhere when it is -1); true when it is whole.
  bool Inflate(const ListedEntry& entry, int fd, kbp::EntryInflaters& inflaters) {
    bool sizeDisagrees = false;
    EntrySink sink(fd, fd != settings_.stream, console_);
    StopObserver observer(*this);
    posix::FileSource source(archive_.fd.get());
    const kbp::IndexEntry located{entry.kind, kbp::Span(entry.path.data(), entry.path.size()),
                                  entry.offset, entry.size, entry.stored};
    kbp::Error result = kbp::InflateEntryTo(inflaters, source, archive_.where, located,
                                            kbp::Span(entry.pieces.data(), entry.pieces.size()),
                                            sink, &observer, kbp::ProcessWholeEntryBudget(),
                                            &sizeDisagrees);
    if (result == kbp::Error::None && !sink.Finish()) result = kbp::Error::Io;
    switch (result) {
      case kbp::Error::None:
        return true;
      case kbp::Error::Cancelled:
        return false;
      case kbp::Error::NoMemory:
        NoMemory();
        return false;
      case kbp::Error::Io:
        if (sink.error())
          WriteFailed(entry, sink.error());
        else
          console_.Fatal(archive_.name + ": the archive cannot be read at entry " + Named(entry));
        return false;
      default:
        if (sizeDisagrees)
          console_.Fatal(Named(entry) + ": the entry's data does not have the size the index "
                         "gives it (" + Counted(entry.size, "byte", "bytes") + ")");
        else
          console_.Fatal(Named(entry) + ": the entry " + CoreErrorText(result));
        return false;
    }
  }

  // A write that fails (the disk full, a file too large) would fail for every entry after it:
  // the first one is said and the run stops, fatal; the others leave without a word.
  void WriteFailed(const ListedEntry& entry, int error) {
    if (!writeFailed_.exchange(true))
      console_.Fatal(Named(entry) + ": the write failed: " + std::strerror(error) +
                     ": extraction stopped");
    rows_.Cancel();
  }

  // The time, then the mode (or, from Windows, the read-only mark): a file that may not be
  // written is stamped last.
  static int StampFile(int fd, const kbp::EntryExtras& extras) {
    if (extras.hasTime) {
      if (int e = posix::SetTime(fd, extras.time)) return e;
    }
    if (extras.hasMode) return posix::SetMode(fd, extras.mode);
    if (extras.hasAttributes && (extras.attributes & kbp::kAttributeReadOnly)) {
      struct stat st;
      if (::fstat(fd, &st) != 0) return errno;
      return posix::SetMode(fd, st.st_mode & ~0222u);
    }
    return 0;
  }

  // Goes through the index again and hands every line marked in deferredRows_ to `take` with
  // the names it is written to; false when the index could not be read again (said).
  bool ForEachDeferred(const std::function<void(const ListedEntry&,
                                                const std::vector<std::string>&)>& take) {
    ArchiveEntries entries(archive_);
    ListedEntry entry;
    std::vector<std::string> components;
    std::string reason;
    while (entries.Next(&entry)) {
      const size_t line = entry.line - 1;
      if (line >= deferredRows_.size() || !deferredRows_[line]) continue;
      if (ExtractedComponents(entry.path, entry.realName, &components, &reason))
        take(entry, components);
    }
    if (std::string failure = entries.failure(); !failure.empty()) {
      console_.Fatal(failure);
      return false;
    }
    return true;
  }

  // In index order, in a pass over the index of their own.
  void MakeLinks() {
    if (!anyLinks_) return;
    ForEachDeferred([&](const ListedEntry& entry, const std::vector<std::string>& components) {
      if (entry.linkTarget.empty()) return;
      int error = 0;
      posix::Fd folder = tree_.OpenFolder(components, components.size() - 1, true, &error);
      if (!folder.valid()) {
        console_.Warn(Named(entry) + ": its folder could not be made: " + std::strerror(error));
        return;
      }
      const std::string& name = components.back();
      if (posix::ExistsIn(folder.get(), name)) {
        if (settings_.keepExisting) return;
        // What stands there is replaced, as a file would be; a folder stays.
        if (::unlinkat(folder.get(), name.c_str(), 0) != 0) {
          console_.Warn(Named(entry) + ": the link was not made: " + std::strerror(errno));
          return;
        }
      }
      if (int e = posix::MakeLinkAt(folder.get(), name, entry.linkTarget)) {
        console_.Warn(Named(entry) + ": the link was not made: " + std::strerror(e));
        return;
      }
      if (entry.extras.hasTime) posix::SetTimeAt(folder.get(), name, entry.extras.time);
    });
  }

  // Deepest first, so that setting a folder's time or mode comes after everything inside it:
  // a pass over the index for each depth that has folders to stamp, in index order within it
  // (a later line of one folder stamps it last).
  // Deepest first, a pass of the index for each depth, so that a folder is stamped after the
  // folders in it. Past kMaxStampPasses depths (only a tree made to cost time has so many) the
  // rest are stamped in one pass, in index order.
  void StampFolders() {
    size_t passes = 0;
    for (auto depth = stampDepths_.rbegin(); depth != stampDepths_.rend(); ++depth) {
      const bool last = ++passes == kMaxStampPasses;
      const bool read = ForEachDeferred(
          [&](const ListedEntry& entry, const std::vector<std::string>& components) {
            if (!entry.linkTarget.empty()) return;
            if (last ? components.size() > *depth : components.size() != *depth) return;
            const kbp::EntryExtras& extras = entry.extras;
            int error = 0;
            posix::Fd folder = tree_.OpenFolder(components, components.size(), false, &error);
            if (folder.valid() && extras.hasTime) error = posix::SetTime(folder.get(), extras.time);
            if (folder.valid() && !error && extras.hasMode)
              error = posix::SetMode(folder.get(), extras.mode);
            if (error)
              console_.Warn(Named(entry) + ": its date or mode could not be set: " +
                            std::strerror(error));
          });
      if (!read || last) return;
    }
  }

  class StopObserver : public kbp::CodecObserver {
   public:
    explicit StopObserver(const Job& job) : job_(job) {}
    bool StopRequested() override { return job_.StopRequested(); }

   private:
    const Job& job_;
  };

  OpenedArchive& archive_;
  const ExtractSettings& settings_;
  Console& console_;
  posix::TargetTree tree_;
  std::optional<struct stat> archiveFile_;  // what the archive is on disk
  PathFilter reserved_;  // made before the workers start, then only read
  std::optional<ArchiveEntries> entries_;  // the index read as the rows are fed
  std::vector<Slot> slots_;                // the window of rows
  // Made by CommitRow, in row order: the index lines whose work waits until every file is
  // written (a link, a folder's time and mode), a bit each, and the depths of those folders.
  std::vector<bool> deferredRows_;
  std::set<size_t> stampDepths_;
  bool anyLinks_ = false;
  std::atomic<bool> outOfMemory_{false};
  std::atomic<bool> writeFailed_{false};
  engine::ExtractRows rows_;  // last: it goes first, its workers joined
};

}  // namespace

void RunExtractJob(OpenedArchive& archive, const ExtractSettings& settings, Console& console) {
  Job job(archive, settings, console);
  job.Run();
}

}  // namespace kbptool
