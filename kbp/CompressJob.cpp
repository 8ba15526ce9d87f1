#include "CompressJob.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "WholeInflate.h"
#include "archive/ArchiveTail.h"
#include "archive/ByteBuffer.h"
#include "archive/DecimalText.h"
#include "archive/EntryCodec.h"
#include "archive/FileDeflate.h"
#include "archive/Format.h"
#include "posix/Fd.h"
#include "posix/FileSource.h"
#include "posix/Signals.h"

namespace kbptool {

namespace {

constexpr size_t kCopyPiece = size_t(1) << 20;

// An unnamed file in `folder` for output kept aside; an invalid descriptor when none can be made.
posix::Fd MakeSpillFile(const std::string& folder) {
  posix::Fd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.valid()) return fd;
  std::string name = folder + "/.kbp-spill-XXXXXX";
  fd = posix::Fd(::mkstemp(name.data()));
  if (fd.valid()) ::unlink(name.c_str());
  return fd;
}

struct Row {
  enum class State { Waiting, Running, Done, Failed };
  std::mutex lock;
  State state = State::Waiting;
  bool direct = false;   // its output goes straight into the archive
  int64_t offset = 0;    // where its block begins in the archive, once known
  kbp::ByteBuffer held;  // output kept in memory while it is ahead of the head
  posix::Fd spill;       // output kept in a temporary file beyond the memory budget
  int64_t size = 0, stored = 0;
  std::string ratio;
};

class Job {
 public:
  Job(const std::vector<GatheredEntry>& entries, int archiveFd, const std::string& spillFolder,
      Console& console, const CompressLimits& limits)
      : entries_(entries),
        archive_(archiveFd),
        spillFolder_(spillFolder),
        console_(console),
        limits_(limits),
        rows_(entries.size()),
        held_(limits.heldBudget) {
    for (auto& r : rows_) r = std::make_unique<Row>();
  }

  bool Run(unsigned workerCount, CompressResult* result) {
    int64_t total = 0;
    for (const GatheredEntry& e : entries_) total += e.size;
    console_.StartProgress(total);
    std::vector<std::thread> workers;
    live_ = workerCount < 1 ? 1 : workerCount;
    const unsigned count = live_;
    AdvanceHead();
    for (unsigned i = 0; i < count; ++i) workers.emplace_back([this] { WorkerMain(); });
    {
      std::unique_lock<std::mutex> hold(claim_);
      while (live_ > 0) {
        changed_.wait_for(hold, std::chrono::milliseconds(200));
        hold.unlock();
        console_.Draw();
        hold.lock();
      }
    }
    for (std::thread& t : workers) t.join();
    console_.FinishProgress();
    if (posix::Interrupted()) {
      console_.Fail(kExitInterrupted, "interrupted");
      return false;
    }
    if (stop_.load() || head_.load() != rows_.size()) return false;

    for (size_t i = 0; i < rows_.size(); ++i) {
      const Row& r = *rows_[i];
      if (r.state != Row::State::Done) continue;
      if (entries_[i].folder)
        kbp::AddFolderLine(result->lines, entries_[i].caption);
      else
        kbp::AddFileLine(result->lines, entries_[i].caption, r.offset, r.size, r.stored, r.ratio);
    }
    if (!result->lines) result->lines = std::make_unique<kbp::StringList>();
    result->bodySize = end_;
    return true;
  }

 private:
  // Writes to the row's destination: the archive, memory or its temporary file.
  class RowSink : public kbp::ByteSink {
   public:
    RowSink(Job& job, Row& row) : job_(job), row_(row) {}
    bool Write(const void* data, size_t n) override {
      std::lock_guard<std::mutex> hold(row_.lock);
      if (row_.direct) return job_.WriteArchive(data, n);
      // Once a row has spilled, the rest of its output follows in its file.
      if (!row_.spill.valid() && job_.held_.TryTake(static_cast<int64_t>(n))) {
        if (row_.held.Append(data, n)) return true;
        job_.held_.Give(static_cast<int64_t>(n));
      }
      if (!row_.spill.valid()) {
        row_.spill = MakeSpillFile(job_.spillFolder_);
        if (!row_.spill.valid()) return job_.WriteFailed(job_.spillFolder_, errno);
      }
      if (!posix::WriteAll(row_.spill.get(), data, n))
        return job_.WriteFailed(job_.spillFolder_, errno);
      return true;
    }

   private:
    Job& job_;
    Row& row_;
  };

  bool WriteArchive(const void* data, size_t n) {
    if (posix::WriteAll(archive_, data, n)) return true;
    return WriteFailed("the archive", errno);
  }

  bool WriteFailed(const std::string& where, int error) {
    if (!stop_.exchange(true))
      console_.Fatal("writing to " + where + " failed: " + std::strerror(error));
    return false;
  }

  bool StopRequested() const { return stop_.load() || posix::Interrupted(); }

  void WorkerMain() {
    try {
      for (;;) {
        size_t i;
        {
          std::unique_lock<std::mutex> hold(claim_);
          // Woken when the head moves; the stop flag is looked at every tenth of a second.
          while (!StopRequested() && next_ < rows_.size() && next_ >= head_ + limits_.maxRowsAhead)
            changed_.wait_for(hold, std::chrono::milliseconds(100));
          if (StopRequested() || next_ >= rows_.size()) break;
          i = next_++;
        }
        CompressRow(i);
        AdvanceHead();
      }
    } catch (const std::bad_alloc&) {
      if (!stop_.exchange(true)) console_.Fail(kExitNoMemory, "out of memory");
    }
    std::lock_guard<std::mutex> hold(claim_);
    --live_;
    changed_.notify_all();
  }

  // The deflate of one file: the stop flag before every chunk or piece, and the progress line.
  class FileObserver : public kbp::CodecObserver {
   public:
    explicit FileObserver(Job& job) : job_(job) {}
    bool StopRequested() override { return job_.StopRequested(); }
    void Progress(int64_t consumed) override {
      job_.console_.Advance(consumed - seen_);
      seen_ = consumed;
    }

   private:
    Job& job_;
    int64_t seen_ = 0;
  };

  void CompressRow(size_t i) {
    const GatheredEntry& entry = entries_[i];
    Row& row = *rows_[i];
    if (entry.folder) {
      // A folder keeps its line even when it has gone meanwhile.
      std::lock_guard<std::mutex> hold(row.lock);
      row.state = Row::State::Done;
      return;
    }
    {
      std::lock_guard<std::mutex> hold(row.lock);
      row.state = Row::State::Running;
    }
    // Opened without blocking, so that a pipe put in the file's place cannot hold the run.
    posix::Fd file(::open(entry.source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!file.valid() || ::fstat(file.get(), &st) != 0)
      return Fail(row, entry, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return Fail(row, entry, "no longer a file");
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);

    // Exactly the size the file has now, cut as the archiver cuts it (a large file in pieces),
    // so that the block is byte for byte the archiver's.
    const int64_t total = st.st_size;
    RowSink sink(*this, row);
    FileObserver observer(*this);
    posix::FileSource source(file.get());
    kbp::FileDeflateResult deflated;
    errno = 0;
    kbp::Error e =
        kbp::DeflateFile(source, total, sink, &observer, &deflated, kbp::PieceLayout(), limits_.level);
    if (e == kbp::Error::NoMemory) {
      if (!stop_.exchange(true)) console_.Fail(kExitNoMemory, "out of memory");
      return Abandon(row);
    }
    // A sink that failed has stopped the run already; anything else that fails is the read.
    if (e == kbp::Error::Io && !stop_.load())
      return Fail(row, entry, errno ? std::strerror(errno) : "it became shorter while read");
    if (e == kbp::Error::Cancelled || stop_.load()) return Abandon(row);
    // Any other failure of the deflater is said too: no file is left out in silence.
    if (e != kbp::Error::None) return Fail(row, entry, kbp::Describe(e));
    observer.Progress(total);

    std::lock_guard<std::mutex> hold(row.lock);
    row.size = total;
    row.stored = deflated.produced;
    row.ratio = kbp::RatioText(deflated.rate);
    row.state = Row::State::Done;
  }

  // The row leaves nothing in the archive: a direct row's bytes are cut off again.
  void Abandon(Row& row) {
    std::lock_guard<std::mutex> hold(row.lock);
    if (row.direct) {
      if (::ftruncate(archive_, row.offset) != 0 || ::lseek(archive_, row.offset, SEEK_SET) < 0)
        WriteFailed("the archive", errno);
    }
    held_.Give(static_cast<int64_t>(row.held.size()));
    row.held.Release();
    row.spill.Reset();
    row.state = Row::State::Failed;
  }

  void Fail(Row& row, const GatheredEntry& entry, const std::string& reason) {
    console_.Warn(entry.source + ": left out: " + reason);
    Abandon(row);
  }

  // Appends what a row kept aside to the archive.
  bool AppendKept(Row& row) {
    if (!row.held.empty() && !WriteArchive(row.held.data(), row.held.size())) return false;
    held_.Give(static_cast<int64_t>(row.held.size()));
    row.held.Release();
    if (row.spill.valid()) {
      std::vector<uint8_t> buffer(kCopyPiece);
      int64_t pos = 0;
      for (;;) {
        ssize_t got = ::pread(row.spill.get(), buffer.data(), buffer.size(), pos);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return WriteFailed(spillFolder_, errno);
        if (got == 0) break;
        if (!WriteArchive(buffer.data(), static_cast<size_t>(got))) return false;
        pos += got;
      }
      row.spill.Reset();
    }
    return true;
  }

  // Appends every finished row at the head and makes the next one write straight.
  void AdvanceHead() {
    std::lock_guard<std::mutex> advancing(advance_);
    size_t head = head_.load();
    while (head < rows_.size() && !stop_.load()) {
      Row& row = *rows_[head];
      std::lock_guard<std::mutex> hold(row.lock);
      if (!row.direct && row.state != Row::State::Failed) {
        row.offset = end_;
        if (!AppendKept(row)) break;
        row.direct = true;
      }
      if (row.state == Row::State::Done) {
        end_ = row.offset + row.stored;
      } else if (row.state != Row::State::Failed) {
        break;
      }
      ++head;
    }
    {
      std::lock_guard<std::mutex> hold(claim_);
      head_ = head;
    }
    changed_.notify_all();
  }

  const std::vector<GatheredEntry>& entries_;
  const int archive_;
  const std::string spillFolder_;
  Console& console_;
  const CompressLimits limits_;
  std::vector<std::unique_ptr<Row>> rows_;
  MemoryBudget held_;
  std::atomic<bool> stop_{false};

  std::mutex advance_;
  int64_t end_ = 0;  // the archive's length so far; under advance_

  std::mutex claim_;
  std::condition_variable changed_;
  std::atomic<size_t> head_{0};
  size_t next_ = 0;
  unsigned live_ = 0;
};

}  // namespace

bool RunCompressJob(const std::vector<GatheredEntry>& entries, int archiveFd,
                    const std::string& spillFolder, unsigned workers, Console& console,
                    CompressResult* result, const CompressLimits& limits) {
  Job job(entries, archiveFd, spillFolder, console, limits);
  return job.Run(workers, result);
}

}  // namespace kbptool
