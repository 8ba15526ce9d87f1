// Benchmark of the piece deflater: one large file on one core and on several.
//
//   piece_bench [--mb N] [--workers N] [--rounds N] [--piece-kib K]
//
// One file of N MiB (400 by default) of mixed data (text, records and noise in turns, as the
// corpus of pipeline_bench is made) is held in memory and deflated four ways in one process:
// plain zlib at level 9 on one core, fed in 102400-byte pieces; plain libdeflate at level 9 on
// one core, the whole file in one call; the piece deflater on one worker (with pieces of K KiB
// when --piece-kib is given, to measure what a piece size costs); and on N workers (2 by
// default), which take pieces in order and hand them to the appender through a window of a
// few pieces, so that memory stays a few MB per worker, as a run holds it. Prints the times,
// their ratio against the plain ones, and the stored sizes against them; then checks that the
// pieced streams are the same for every worker count and inflate to the file. With --rounds
// the four take turns N times and the fastest of each counts. Figures are read, never asserted.
#include <libdeflate.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

// The processor time of the whole process, all threads, where clock() counts it (not on
// Windows, where it is wall time): with other work on the machine it shows what the pieces
// cost apart from how much of the processors this run got.
double ProcessorSeconds() {
#ifdef _WIN32
  return 0;
#else
  return double(std::clock()) / CLOCKS_PER_SEC;
#endif
}

// Times one way of deflating the file.
struct Timing {
  double wall = 0, processor = 0;
  template <typename F> static Timing Of(F&& work) {
    const double w = Seconds(), p = ProcessorSeconds();
    work();
    return {Seconds() - w, ProcessorSeconds() - p};
  }
  void Print(const char* name, const std::string& file, int64_t bytes) const {
    std::printf("%-18s %6.1f s  %6.2f MB/s", name, wall, file.size() / (1024.0 * 1024.0) / wall);
#ifndef _WIN32
    std::printf("  (processor %6.1f s)", processor);
#endif
    std::printf("  %lld bytes\n", static_cast<long long>(bytes));
  }
};

// Keeps the stream, as a file would, to be checked after the timing.
class KeepingSink : public kbp::ByteSink {
 public:
  bool Write(const void* data, size_t n) override {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
    return true;
  }
  std::vector<uint8_t> bytes;
};

// Plain zlib inflate: the stream ends where its bytes do, with the file and its checksum.
bool InflatesTo(const std::vector<uint8_t>& stream, const std::string& file) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  std::vector<uint8_t> out(1 << 20);
  size_t inflated = 0;
  bool same = true;
  int rc;
  do {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&z, Z_NO_FLUSH);
    size_t got = out.size() - z.avail_out;
    same = same && inflated + got <= file.size() &&
           std::memcmp(out.data(), file.data() + inflated, got) == 0;
    inflated += got;
  } while (rc == Z_OK && same);
  const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return same && whole && inflated == file.size();
}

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

// Plain zlib -9 over the whole file held in memory, fed in kChunkSize pieces.
bool PlainZlib(const std::string& file, kbp::ByteSink& sink) {
  z_stream z{};
  if (deflateInit(&z, 9) != Z_OK) return false;
  std::vector<uint8_t> out(1 << 16);
  size_t done = 0;
  int rc;
  do {
    const size_t n = file.size() - done < kbp::kChunkSize ? file.size() - done : kbp::kChunkSize;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + done));
    z.avail_in = static_cast<uInt>(n);
    done += n;
    const int flush = done == file.size() ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = deflate(&z, flush);
      sink.Write(out.data(), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  } while (rc != Z_STREAM_END && rc != Z_STREAM_ERROR);
  deflateEnd(&z);
  return rc == Z_STREAM_END;
}

// Plain libdeflate at level 9: the whole file in one call, in its zlib format.
bool PlainLibdeflate(const std::string& file, kbp::ByteSink& sink) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(9);
  if (!c) return false;
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(c, file.size()));
  const size_t n = libdeflate_zlib_compress(c, file.data(), file.size(), out.data(), out.size());
  libdeflate_free_compressor(c);
  return n > 0 && sink.Write(out.data(), n);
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
  const int rounds = std::atoi(Arg(argc, argv, "--rounds", "1"));
  const size_t pieceKib = static_cast<size_t>(
      std::atoi(Arg(argc, argv, "--piece-kib", std::to_string(kbp::kPieceSize >> 10).c_str())));
  const kbp::PieceLayout measured{2 * int64_t(pieceKib << 10), pieceKib << 10};
  if (megabytes == 0 || workers == 0 || rounds < 1 || !measured.Valid()) {
    std::fprintf(stderr, "usage: piece_bench [--mb N] [--workers N] [--rounds N] [--piece-kib K]\n");
    return 2;
  }
  // A line at a time, also into a file or a pipe, so that a long run shows how far it is.
  std::setvbuf(stdout, nullptr, _IOLBF, 1 << 12);
  const double mib = 1024.0 * 1024.0;
  kbptest::Random r{777};
  const std::string file = kbptest::Mixed(megabytes << 20, r);
  const kbp::PiecePlan plan(static_cast<int64_t>(file.size()));
  if (!plan.Pieced()) {
    std::fprintf(stderr, "a file of %zu MiB is deflated whole: give at least %lld\n", megabytes,
                 static_cast<long long>(kbp::kPiecedFileThreshold >> 20));
    return 2;
  }
  std::printf("file               %.1f MB of mixed data; %lld pieces of %zu bytes\n",
              file.size() / mib, static_cast<long long>(plan.Count()), plan.PieceSize());

  kbp::MemorySource source(file.data(), file.size());
  const int64_t size = static_cast<int64_t>(file.size());
  auto deflate = [&](kbp::ByteSink& sink, kbp::PieceLayout layout) {
    kbp::FileDeflateResult result;
    return kbp::DeflateFile(source, size, sink, nullptr, &result, layout) == kbp::Error::None;
  };
  const std::string oneName = "pieces " + std::to_string(pieceKib) + " KiB, 1";
  const std::string manyName = "pieces, " + std::to_string(workers) + " workers";
  // The four in turns, round after round, so that a busy spell of the machine does not fall on
  // one of them alone; the fastest round of each counts.
  Timing plain, whole, one, many;
  CountingSink plainSink, wholeSink, oneSink;
  KeepingSink manySink;
  bool ok = true;
  for (int round = 1; round <= rounds; ++round) {
    std::printf("round %d\n", round);
    CountingSink plainRound, wholeRound, oneRound;
    KeepingSink manyRound;
    manyRound.bytes.reserve(file.size());
    const Timing p = Timing::Of([&] { ok &= PlainZlib(file, plainRound); });
    p.Print("plain zlib -9", file, plainRound.bytes);
    const Timing w = Timing::Of([&] { ok &= PlainLibdeflate(file, wholeRound); });
    w.Print("plain libdeflate 9", file, wholeRound.bytes);
    const Timing o = Timing::Of([&] { ok &= deflate(oneRound, measured); });
    o.Print(oneName.c_str(), file, oneRound.bytes);
    const Timing m = Timing::Of([&] { ok &= DeflateOnWorkers(file, workers, manyRound); });
    m.Print(manyName.c_str(), file, static_cast<int64_t>(manyRound.bytes.size()));
    if (round == 1 || p.wall < plain.wall) plain = p;
    if (round == 1 || w.wall < whole.wall) whole = w;
    if (round == 1 || o.wall < one.wall) one = o;
    if (round == 1 || m.wall < many.wall) many = m;
    plainSink = plainRound;
    wholeSink = wholeRound;
    oneSink = oneRound;
    manySink.bytes.swap(manyRound.bytes);
  }

  auto against = [&](int64_t bytes, int64_t base) {
    return (double(bytes) / double(base) - 1.0) * 100.0;
  };
  std::printf("\ntime against plain zlib -9: libdeflate %.3f, pieces %.3f on 1 worker, %.3f on "
              "%zu workers (fastest of %d rounds)\n", whole.wall / plain.wall,
              one.wall / plain.wall, many.wall / plain.wall, workers, rounds);
#ifndef _WIN32
  std::printf("processor time     %.3f of plain zlib on 1 worker, %.3f on %zu workers\n",
              one.processor / plain.processor, many.processor / plain.processor, workers);
#endif
  std::printf("size of %zu KiB pieces: %+.4f %% against one libdeflate call (goal < 0.2 %%), "
              "%+.4f %% against plain zlib -9\n", pieceKib, against(oneSink.bytes, wholeSink.bytes),
              against(oneSink.bytes, plainSink.bytes));
  std::printf("size of %zu KiB pieces (%zu workers): %+.4f %% against one libdeflate call\n",
              kbp::kPieceSize >> 10, workers,
              against(static_cast<int64_t>(manySink.bytes.size()), wholeSink.bytes));
  // The default layout on one worker is the stream the workers must match.
  CountingSink reference;
  ok &= deflate(reference, kbp::PieceLayout());
  const bool same =
      static_cast<int64_t>(manySink.bytes.size()) == reference.bytes &&
      adler32(adler32(0, nullptr, 0), manySink.bytes.data(), uInt(manySink.bytes.size())) ==
          reference.digest;
  const bool inflates = InflatesTo(manySink.bytes, file);
  std::printf("check              %s; %s\n",
              same ? "the same stream on 1 and on several workers" : "streams DIFFER",
              inflates ? "it inflates to the file" : "it does NOT inflate to the file");
  return ok && same && inflates ? 0 : 1;
}
