#include "CompressJob.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

#include "EngineFiles.h"
#include "engine/CompressRows.h"
#include "posix/Signals.h"

namespace kbptool {

namespace {

class Job : public engine::CompressFrontEnd {
 public:
  Job(const std::vector<GatheredEntry>& entries, int archiveFd, const std::string& archiveName,
      const std::string& spillFolder, unsigned workers, Console& console,
      const CompressLimits& limits)
      : entries_(entries),
        archive_(archiveFd),
        archiveName_(archiveName),
        spillFolder_(spillFolder),
        console_(console),
        seen_(entries.size(), 0),
        rows_(*this, archive_, Settings(workers, limits), Listed(entries)) {}

  bool Run(CompressResult* result) {
    int64_t total = 0;
    for (const GatheredEntry& e : entries_) total += e.size;
    console_.StartProgress(total);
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
      return false;
    }
    if (ending_.kind != engine::CompressEnding::Finished) return false;
    result->lines = std::make_unique<kbp::StringList>(*rows_.IndexLines());
    result->lineRows = std::move(lineRows_);
    result->bodySize = rows_.ArchiveBytes();
    return true;
  }

 private:
  static engine::CompressSettings Settings(unsigned workers, const CompressLimits& limits) {
    engine::CompressSettings s;
    s.workers = workers < 1 ? 1 : workers;
    s.maxAhead = limits.maxRowsAhead;
    s.aheadMemory = static_cast<size_t>(std::max<int64_t>(limits.heldBudget, 0));
    s.spillMemory = std::min(s.spillMemory, s.aheadMemory);
    s.level = limits.level;
    // The index and the trailer are written by the command, after the blocks.
    s.appendIndex = false;
    return s;
  }
  static std::vector<engine::CompressRow> Listed(const std::vector<GatheredEntry>& entries) {
    std::vector<engine::CompressRow> rows;
    rows.reserve(entries.size());
    for (const GatheredEntry& e : entries) rows.push_back({e.caption, e.folder});
    return rows;
  }

  // A link stored as a link: its block holds the target, the small file older readers write.
  class LinkTarget : public engine::SourceFile {
   public:
    explicit LinkTarget(const std::string& target) : target_(target) {}
    engine::SystemCode ReadAt(int64_t pos, void* dst, size_t n) override {
      if (pos < 0 || static_cast<uint64_t>(pos) > target_.size() ||
          n > target_.size() - static_cast<size_t>(pos))
        return EIO;
      std::memcpy(dst, target_.data() + pos, n);
      return 0;
    }
    engine::SystemCode LengthChangedFrom(int64_t, bool* changed) override {
      *changed = false;  // the target was read when the link was gathered
      return 0;
    }

   private:
    const std::string& target_;
  };

  Opened OpenRow(size_t row) override {
    const GatheredEntry& entry = entries_[row];
    Opened opened;
    if (entry.link) {
      opened.size = static_cast<int64_t>(entry.linkTarget.size());
      opened.file = std::make_unique<LinkTarget>(entry.linkTarget);
      return opened;
    }
    // Opened without blocking, so that a pipe put in the file's place cannot hold the run.
    posix::Fd file(::open(entry.source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!file.valid() || ::fstat(file.get(), &st) != 0) {
      opened.leftOut = std::strerror(errno);
      return opened;
    }
    if (!S_ISREG(st.st_mode)) {
      opened.leftOut = "no longer a file";
      return opened;
    }
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    // Exactly the size the file has now, cut as the archiver cuts it.
    opened.size = st.st_size;
    opened.file = std::make_unique<SourceDescriptor>(std::move(file));
    return opened;
  }
  std::unique_ptr<engine::ScratchFile> MakeScratch(size_t, engine::SystemCode* error) override {
    return ScratchDescriptor::Make(spillFolder_, error);
  }
  // Called by the row's own worker only: seen_[row] is that worker's alone.
  void RowProgress(size_t row, int64_t consumed, int64_t) override {
    console_.Advance(consumed - seen_[row]);
    seen_[row] = consumed;
  }
  std::string ReadFailureText(size_t, engine::SystemCode code) override {
    return SystemText(code);
  }
  std::string WriteFailureText(bool scratch, engine::SystemCode code) override {
    return "writing to " + (scratch ? spillFolder_ : archiveName_) +
           " failed: " + SystemText(code);
  }
  Verdict DeflateFailed(size_t, kbp::Error error) override {
    if (error == kbp::Error::NoMemory) {
      outOfMemory_ = true;
      return {false, "out of memory"};
    }
    // Any other failure of the deflater is said too: no file is left out in silence.
    return {true, kbp::Describe(error)};
  }
  std::string IndexFailureText(kbp::Error error) override {
    if (error == kbp::Error::NoMemory) outOfMemory_ = true;
    return kbp::Describe(error);
  }
  std::string ExceptionText(const std::string& fallback) override {
    try {
      throw;
    } catch (const std::bad_alloc&) {
      outOfMemory_ = true;
    } catch (...) {
    }
    return fallback;
  }
  // In row order: the rows that got a line, in the order of their lines.
  void RowCommitted(size_t row, const engine::CommittedRow& committed) override {
    if (committed.kind == engine::CommittedRow::LeftOut)
      console_.Warn(entries_[row].source + ": left out: " + committed.message);
    else
      lineRows_.push_back(row);
    if (committed.changedWhileRead)
      console_.Warn(entries_[row].source + ": file changed as we read it: stored as read, " +
                    std::to_string(committed.size) + " bytes");
  }
  void Ended(const engine::CompressEnding& ending) override {
    ending_ = ending;
    if (ending.kind != engine::CompressEnding::Failed) return;
    if (outOfMemory_)
      console_.Fail(kExitNoMemory, "out of memory");
    else
      console_.Fatal(ending.failure);
  }

  const std::vector<GatheredEntry>& entries_;
  ArchiveDescriptor archive_;
  const std::string archiveName_;
  const std::string spillFolder_;
  Console& console_;
  std::vector<int64_t> seen_;  // file bytes of each row shown on the progress line
  std::vector<size_t> lineRows_;  // rows with a line, with the token
  std::atomic<bool> outOfMemory_{false};
  engine::CompressEnding ending_;  // from the last worker out, read after Join
  engine::CompressRows rows_;      // last: it goes first, its workers joined
};

}  // namespace

bool RunCompressJob(const std::vector<GatheredEntry>& entries, int archiveFd,
                    const std::string& archiveName, const std::string& spillFolder,
                    unsigned workers, Console& console, CompressResult* result,
                    const CompressLimits& limits) {
  Job job(entries, archiveFd, archiveName, spillFolder, workers, console, limits);
  return job.Run(result);
}

}  // namespace kbptool
