// Benchmark of the piece deflater: one large file on one core and on several.
//
//   piece_bench [--mb N] [--workers N]
//
// One file of N MiB (400 by default) of mixed data (text, records and noise in turns, as the
// corpus of pipeline_bench is made) is held in memory and deflated three ways in one process:
// plain zlib at level 9 on one core, fed in 102400-byte pieces (what a file below the
// threshold gets); the piece deflater on one worker; and on N workers (2 by default), which take
// pieces in order and hand them to the appender through a window of a few pieces, so that
// memory stays a few MB per worker, as a run holds it. Prints the times, their ratio against
// plain, and the stored sizes against plain; checks that the pieced streams are the same for
// every worker count and inflate to the file. Figures are read, never asserted.
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MixedData.h"
#include "archive/ByteSink.h"
#include "archive/ByteSource.h"
#include "archive/FileDeflate.h"
#include "archive/PieceDeflater.h"
#include "archive/PieceJoiner.h"
#include "archive/PiecePlan.h"

namespace {

double Seconds() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point start = Clock::now();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Keeps no bytes: counts them and inflates them as they come, comparing with the file.
class CheckingSink : public kbp::ByteSink {
 public:
  explicit CheckingSink(const std::string& file) : file_(file), out_(1 << 20) {
    inflateInit(&z_);
  }
  ~CheckingSink() override { inflateEnd(&z_); }
  bool Write(const void* data, size_t n) override {
    bytes += static_cast<int64_t>(n);
    digest = adler32(digest, static_cast<const Bytef*>(data), static_cast<uInt>(n));
    z_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    z_.avail_in = static_cast<uInt>(n);
    while (z_.avail_in > 0 && intact && !ended) {
      z_.next_out = out_.data();
      z_.avail_out = static_cast<uInt>(out_.size());
      int rc = inflate(&z_, Z_NO_FLUSH);
      size_t got = out_.size() - z_.avail_out;
      if ((rc != Z_OK && rc != Z_STREAM_END) || inflated + got > file_.size() ||
          std::memcmp(out_.data(), file_.data() + inflated, got) != 0)
        intact = false;
      inflated += got;
      ended = rc == Z_STREAM_END;
    }
    return true;
  }
  // The stream ended where the bytes did, with the whole file and its checksum.
  bool Intact() const { return intact && ended && z_.avail_in == 0 && inflated == file_.size(); }

  int64_t bytes = 0;
  uLong digest = adler32(0, nullptr, 0);  // of the stream, to compare streams without keeping them

 private:
  const std::string& file_;
  std::vector<uint8_t> out_;
  z_stream z_{};
  size_t inflated = 0;
  bool intact = true;
  bool ended = false;
};

// Counts the bytes of a stream and takes its checksum.
class CountingSink : public kbp::ByteSink {
 public:
  bool Write(const void* data, size_t n) override {
    bytes += static_cast<int64_t>(n);
    digest = adler32(digest, static_cast<const Bytef*>(data), static_cast<uInt>(n));
    return true;
  }
  int64_t bytes = 0;
  uLong digest = adler32(0, nullptr, 0);
};

// The pieces of one file on `workers` threads, appended in order by this thread as they come.
// A worker takes piece k only when k is within `window` pieces of the next one to append.
bool DeflateOnWorkers(const std::string& file, size_t workers, kbp::ByteSink& sink) {
  kbp::MemorySource source(file.data(), file.size());
  const kbp::PiecePlan plan(static_cast<int64_t>(file.size()));
  const int64_t window = static_cast<int64_t>(2 * workers);
  std::vector<kbp::DeflatedPiece> slots(static_cast<size_t>(window));
  std::vector<bool> ready(static_cast<size_t>(window), false);
  std::mutex lock;
  std::condition_variable changed;
  int64_t nextClaim = 0, nextAppend = 0;
  std::atomic<bool> failed{false};

  std::vector<std::thread> threads;
  for (size_t w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      kbp::PieceDeflater deflater;
      kbp::DeflatedPiece piece;
      for (;;) {
        int64_t k;
        {
          std::unique_lock<std::mutex> hold(lock);
          changed.wait(hold, [&] {
            return failed || nextClaim >= plan.Count() || nextClaim < nextAppend + window;
          });
          if (nextClaim >= plan.Count() || failed) return;
          k = nextClaim++;
        }
        if (deflater.DeflatePiece(source, plan, k, &piece) != kbp::Error::None) failed = true;
        std::lock_guard<std::mutex> hold(lock);
        const size_t slot = static_cast<size_t>(k % window);
        std::swap(slots[slot], piece);  // the slot's old buffer comes back for the next piece
        ready[slot] = true;
        changed.notify_all();
      }
    });
  }
  kbp::PieceJoiner joiner(sink);
  bool ok = joiner.Start() == kbp::Error::None;
  while (ok && nextAppend < plan.Count()) {
    const size_t slot = static_cast<size_t>(nextAppend % window);
    {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return ready[slot] || failed; });
      if (failed) break;
    }
    // The slot is not touched by a worker until it is released below.
    ok = joiner.Append(slots[slot]) == kbp::Error::None;
    std::lock_guard<std::mutex> hold(lock);
    ready[slot] = false;
    ++nextAppend;
    changed.notify_all();
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    if (!ok) failed = true;
    nextClaim = plan.Count();
    changed.notify_all();
  }
  for (std::thread& t : threads) t.join();
  return ok && !failed && joiner.Finish() == kbp::Error::None;
}

const char* Arg(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t megabytes = static_cast<size_t>(std::atoi(Arg(argc, argv, "--mb", "400")));
  const size_t workers = static_cast<size_t>(std::atoi(Arg(argc, argv, "--workers", "2")));
  if (megabytes == 0 || workers == 0) {
    std::fprintf(stderr, "usage: piece_bench [--mb N] [--workers N]\n");
    return 2;
  }
  const double mib = 1024.0 * 1024.0;
  kbptest::Random r{777};
  const std::string file = kbptest::Mixed(megabytes << 20, r);
  const kbp::PiecePlan plan(static_cast<int64_t>(file.size()));
  std::printf("file              %.1f MB of mixed data; %lld pieces of %zu bytes\n",
              file.size() / mib, static_cast<long long>(plan.Count()), plan.PieceSize());

  kbp::MemorySource source(file.data(), file.size());
  kbp::FileDeflateResult result;
  // Plain: the one-stream deflater over the whole file (a threshold no file reaches).
  CountingSink plainSink;
  double t0 = Seconds();
  kbp::DeflateFile(source, static_cast<int64_t>(file.size()), plainSink, nullptr, &result,
                   kbp::PieceLayout{INT64_MAX, kbp::kPieceSize});
  const double plainSeconds = Seconds() - t0;
  std::printf("plain zlib -9     %6.1f s  %6.2f MB/s  %lld bytes (one core)\n", plainSeconds,
              file.size() / mib / plainSeconds, static_cast<long long>(plainSink.bytes));

  CountingSink oneSink;
  t0 = Seconds();
  kbp::DeflateFile(source, static_cast<int64_t>(file.size()), oneSink, nullptr, &result);
  const double oneSeconds = Seconds() - t0;
  auto againstPlain = [&](int64_t bytes) {
    return (double(bytes) / double(plainSink.bytes) - 1.0) * 100.0;
  };
  std::printf("pieces, 1 worker  %6.1f s  %6.2f MB/s  %lld bytes  time %.3f of plain, size "
              "%+.3f %%\n", oneSeconds, file.size() / mib / oneSeconds,
              static_cast<long long>(oneSink.bytes), oneSeconds / plainSeconds,
              againstPlain(oneSink.bytes));

  CheckingSink manySink(file);
  t0 = Seconds();
  const bool ok = DeflateOnWorkers(file, workers, manySink);
  const double manySeconds = Seconds() - t0;
  std::printf("pieces, %zu workers %5.1f s  %6.2f MB/s  %lld bytes  time %.3f of plain (goal "
              "<= 0.55 on two cores), size %+.3f %%\n", workers, manySeconds,
              file.size() / mib / manySeconds, static_cast<long long>(manySink.bytes),
              manySeconds / plainSeconds, againstPlain(manySink.bytes));
  const bool same = ok && manySink.bytes == oneSink.bytes && manySink.digest == oneSink.digest;
  std::printf("check             %s; %s\n",
              same ? "the same stream on 1 and on several workers" : "streams DIFFER",
              manySink.Intact() ? "it inflates to the file" : "it does NOT inflate to the file");
  return same && manySink.Intact() ? 0 : 1;
}
