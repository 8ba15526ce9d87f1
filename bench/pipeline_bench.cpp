// Benchmark of the compression and extraction runs against plain zlib over the same files, with
// plain one-core libdeflate at level 9 beside it.
//
//   pipeline_bench [--corpus DIR] [--scale S] [--zip-size BYTES] [--unzip-seconds S]
//                  [--extract-rounds N] [--workers N] [--one-file MB] [--generate-only]
//   pipeline_bench --large GB [--work DIR]
//
// The corpus (about 330 MB at scale 1: text, binary records, already-compressed data, many
// small files and one file of about 100 MB) is generated deterministically into DIR when it is
// not there yet, by a child process, so that this process's peak working set shows the runs
// alone. The runs are driven without a window, as the form drives them. The benchmark
// compresses the corpus through a CompressRun (one worker per processor unless --workers says
// otherwise) and measures the peak working set; extracts the archive through an ExtractRun,
// listed as the form lists it; then compresses the same files with plain zlib at level 9 on one
// core, fed in the same 102400-byte chunks, and extracts them with plain zlib inflate
// (102400-byte output pieces) saved as the run saves them; extraction in turns for N rounds
// (3), the figures from the fastest round of each. Plain libdeflate at level 9 on one core
// (each file read whole and deflated in one call into its zlib format) stands beside plain
// zlib as the second baseline. bench/run.sh passes the size of `zip -9 -r`
// of the same tree and the time `unzip` took for it.
//
// Then one file: a file of MB megabytes (400 unless --one-file says otherwise; 0 leaves it out)
// of mixed data (kbptest::Mixed: text, records and noise in turns of a million bytes) is
// compressed through a CompressRun, whose workers share its pieces, and with plain zlib at
// level 9 on one core (read in the same 102400-byte chunks, written as it comes) in the same
// process; the benchmark prints both times and their ratio, by the clock and by processor time,
// the file's block against plain zlib's stream, and the working set during the run; plain
// one-core libdeflate at level 9 (the file read whole, one call) beside them.
//
// --large GB writes one file of GB gigabytes of the same mixed data, compresses it and extracts
// it again through the runs, compares the result with the file and prints the times and the peak
// working set, then the one-file figures against plain zlib.
#include <windows.h>
#include <psapi.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archiver/entries/ArchiveListing.h"
#include "archiver/entries/FindAllFiles.h"
#include "MixedData.h"
#include "win32/Text.h"
#include "TestFiles.h"
#include "archiver/text/Messages.h"
#include "archive/Format.h"
#include "archive/IndexReader.h"
#include "archiver/runs/CompressRun.h"
#include "archiver/entries/DroppedEntries.h"
#include "archiver/runs/ExtractRun.h"
#include "archiver/runs/Run.h"
#include "win32/File.h"
#include "win32/Paths.h"

namespace {

// ---- Corpus ----

using kbptest::Noise;
using kbptest::Random;
using kbptest::Records;
using kbptest::Text;

bool WriteFile(const std::string& path, const std::string& bytes) {
  win::ForceDirectories(path.substr(0, win::FolderPartLength(path.c_str())).c_str());
  win::File f = win::File::Create(path.c_str());
  return f.valid() && f.Write(bytes.data(), bytes.size());
}

bool Generate(const std::string& dir, double scale) {
  auto windows = [&](std::string rel) {
    for (char& c : rel)
      if (c == '/') c = '\\';
    return dir + "\\" + rel;
  };
  return kbptest::GenerateCorpus(
      scale, [&](const std::string& rel, const std::string& bytes) { return WriteFile(windows(rel), bytes); },
      [&](const std::string& rel) { win::ForceDirectories(windows(rel).c_str()); });
}

// ---- Measuring ----

double Seconds() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(freq.QuadPart);
}

double Seconds(const FILETIME& t) {
  return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
}

// CPU time of the whole process (all its threads), user and kernel: on a shared machine it
// shows the work done, where the wall clock also shows the neighbours.
double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  return Seconds(kernel) + Seconds(user);
}

double PeakWorkingSetMB() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof pmc);
  return double(pmc.PeakWorkingSetSize) / (1024 * 1024);
}

double WorkingSetMB() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof pmc);
  return double(pmc.WorkingSetSize) / (1024 * 1024);
}

// ---- The runs, without a window ----

struct RunResult {
  double seconds = 0, cpu = 0;
  size_t workers = 0;
  std::vector<std::string> boxes;  // the texts of the boxes the run ended with
};

RunResult Drive(archiver::Run& run) {
  RunResult r;
  double start = Seconds();
  double cpuStart = ProcessCpuSeconds();
  r.workers = run.WorkerCount();
  archiver::DriveToEnd(run, [&](const archiver::RunEvent& e) {
    if (e.kind == archiver::RunEvent::Message || e.kind == archiver::RunEvent::Error)
      r.boxes.push_back(e.text);
  });
  r.seconds = Seconds() - start;
  r.cpu = ProcessCpuSeconds() - cpuStart;
  return r;
}

// The rows of a drop of `paths`, as the form makes them.
std::vector<archiver::CompressEntry> DroppedRows(const std::vector<std::wstring>& paths) {
  std::vector<archiver::CompressEntry> rows;
  for (const archiver::DroppedEntry& e : archiver::GatherDroppedEntries(paths).entries)
    rows.push_back({e.caption, e.source, "", e.folder, e.realName});
  return rows;
}

RunResult Compress(std::vector<archiver::CompressEntry> rows, const std::wstring& archivePath,
                   size_t workers) {
  archiver::CompressSettings settings;
  settings.archivePath = archivePath;
  settings.workers = workers;
  double start = Seconds();
  double cpuStart = ProcessCpuSeconds();
  archiver::CompressRun run(settings, std::move(rows));
  run.Start();
  RunResult r = Drive(run);
  r.seconds = Seconds() - start;
  r.cpu = ProcessCpuSeconds() - cpuStart;
  return r;
}

// Lists the archive as the form does (archiver::ListArchive: the index, the extension block) and
// extracts it into `folder` (a full path ending in '\').
RunResult Extract(const std::wstring& archivePath, const std::wstring& folder, size_t workers) {
  double start = Seconds();
  double cpuStart = ProcessCpuSeconds();
  RunResult r;
  archiver::ExtractSettings settings;
  std::vector<archiver::ExtractEntry> entries;
  {
    const archiver::ArchiveListing listing = archiver::ListArchive(archivePath);
    if (!listing.refusal.empty()) {
      r.boxes.push_back("a line is refused");
      return r;
    }
    settings.where = listing.where;
    for (const archiver::ListedLine& line : listing.lines)
      entries.push_back(archiver::ExtractEntryOf(line));
  }
  settings.archivePath = archivePath;
  settings.extractFolder = folder;
  settings.workers = workers;
  archiver::ExtractRun run(settings, std::move(entries));
  run.Start();
  r = Drive(run);
  r.seconds = Seconds() - start;
  r.cpu = ProcessCpuSeconds() - cpuStart;
  return r;
}

struct PlainResult {
  double seconds = 0;        // read, deflate, write
  double cpuSeconds = 0;
  double deflateSeconds = 0; // deflate alone
  uint64_t output = 0;
};

// The whole file into `input`; false for what is not a file (a read that fails is said).
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* input) {
  if (!win::IsFile(path.c_str())) return false;
  win::File in = win::File::OpenRead(path.c_str());
  input->resize(static_cast<size_t>(in.Size()));
  if (!input->empty() && !in.Read(input->data(), input->size()))
    std::fprintf(stderr, "read %s\n", path.c_str());
  return true;
}

// zlib level 9 over the same files, fed in the same 102400-byte chunks, each file read whole
// and its stream written to one output file.
PlainResult PlainZlib(const archiver::StringList& files, const std::string& outPath) {
  PlainResult result;
  double start = Seconds();
  double cpuStart = ProcessCpuSeconds();
  win::File out = win::File::Create(outPath.c_str());
  std::vector<unsigned char> input, output;
  for (const std::string& path : files) {
    if (!ReadWholeFile(path, &input)) continue;
    const int64_t size = static_cast<int64_t>(input.size());
    double d0 = Seconds();
    output.resize(deflateBound(nullptr, static_cast<uLong>(size)) + 64);
    z_stream z{};
    deflateInit(&z, 9);
    z.next_out = output.data();
    z.avail_out = static_cast<uInt>(output.size());
    size_t done = 0;
    do {
      size_t n = input.size() - done < kbp::kChunkSize ? input.size() - done : kbp::kChunkSize;
      z.next_in = input.data() + done;
      z.avail_in = static_cast<uInt>(n);
      deflate(&z, Z_NO_FLUSH);
      done += n;
    } while (done < input.size());
    deflate(&z, Z_FINISH);
    size_t produced = output.size() - z.avail_out;
    deflateEnd(&z);
    result.deflateSeconds += Seconds() - d0;
    out.Write(output.data(), produced);
    result.output += produced;
  }
  result.seconds = Seconds() - start;
  result.cpuSeconds = ProcessCpuSeconds() - cpuStart;
  return result;
}

// libdeflate level 9 over the same files on one core: each file read whole, deflated in one
// call into libdeflate's zlib format and written to one output file.
PlainResult PlainLibdeflate(const std::vector<std::string>& files, const std::string& outPath) {
  PlainResult result;
  double start = Seconds();
  double cpuStart = ProcessCpuSeconds();
  win::File out = win::File::Create(outPath.c_str());
  libdeflate_compressor* c = libdeflate_alloc_compressor(9);
  std::vector<unsigned char> input, output;
  for (const std::string& path : files) {
    if (!ReadWholeFile(path, &input)) continue;
    double d0 = Seconds();
    output.resize(libdeflate_zlib_compress_bound(c, input.size()));
    size_t produced =
        libdeflate_zlib_compress(c, input.data(), input.size(), output.data(), output.size());
    result.deflateSeconds += Seconds() - d0;
    out.Write(output.data(), produced);
    result.output += produced;
  }
  libdeflate_free_compressor(c);
  result.seconds = Seconds() - start;
  result.cpuSeconds = ProcessCpuSeconds() - cpuStart;
  return result;
}

// zlib inflate over the entries of the archive, each block read whole and inflated in
// 102400-byte output pieces into a buffer of the entry's size, each file written at once:
// created under its name, or (`safeWrite`) saved as the pipeline saves it (SaveFileReplacing:
// removed again when the write fails, a file already there replaced through a temporary one).
PlainResult PlainInflate(const std::string& archivePath, const std::string& outDir,
                         bool safeWrite) {
  PlainResult result;
  double start = Seconds();
  double cpuStart = ProcessCpuSeconds();
  win::File archive = win::File::OpenRead(archivePath.c_str());
  win::FileSource src(archive);
  kbp::IndexLocation where;
  kbp::ByteBuffer text;
  if (kbp::LocateIndex(src, kbp::Layout::Plain, &where) != kbp::Error::None ||
      kbp::ReadIndexText(src, where, &text) != kbp::Error::None) {
    std::fprintf(stderr, "plain inflate: cannot read the index\n");
    return result;
  }
  kbp::LineReader lines(text);
  kbp::Span line;
  std::vector<unsigned char> block, output;
  while (lines.Next(&line)) {
    kbp::IndexFields f = kbp::SplitIndexLine(line);
    std::string path = outDir + std::string(f.field[1].data, f.field[1].size);
    if (!f.field[0].Equals("FILE")) {
      win::ForceDirectories(path.c_str());
      continue;
    }
    int64_t offset = 0, size = 0, stored = 0;
    kbp::ParseDecimal64(f.field[2], &offset);
    kbp::ParseDecimal64(f.field[3], &size);
    kbp::ParseDecimal64(f.field[4], &stored);
    block.resize(static_cast<size_t>(stored));
    archive.ReadAt(offset, block.data(), block.size());
    double d0 = Seconds();
    output.resize(static_cast<size_t>(size) + kbp::kChunkSize);
    z_stream z{};
    inflateInit(&z);
    z.next_in = block.data();
    z.avail_in = static_cast<uInt>(block.size());
    size_t got = 0;
    for (;;) {
      z.next_out = output.data() + got;
      z.avail_out = static_cast<uInt>(kbp::kChunkSize);
      int rc = inflate(&z, Z_NO_FLUSH);
      size_t n = kbp::kChunkSize - z.avail_out;
      got += n;
      if (rc != Z_OK || n < kbp::kChunkSize) break;
      if (output.size() < got + kbp::kChunkSize) output.resize(got + kbp::kChunkSize);
    }
    inflateEnd(&z);
    result.deflateSeconds += Seconds() - d0;
    win::ForceDirectories(path.substr(0, win::FolderPartLength(path.c_str())).c_str());
    if (safeWrite) {
      win::SaveFileReplacing(path.c_str(), output.data(), got);
    } else {
      win::File out = win::File::Create(path.c_str());
      out.Write(output.data(), got);
    }
    result.output += got;
  }
  result.seconds = Seconds() - start;
  result.cpuSeconds = ProcessCpuSeconds() - cpuStart;
  return result;
}

// ---- One file ----

// Writes `size` bytes of kbptest::Mixed's data for `seed`, a turn at a time, so that a file of
// any size is made in little memory.
bool WriteMixedFile(const std::string& path, uint64_t size, uint64_t seed) {
  const size_t turn = 1000000;  // as kbptest::Mixed
  Random r{seed};
  win::File f = win::File::Create(path.c_str());
  if (!f.valid()) return false;
  uint64_t done = 0;
  for (int i = 0; done < size; ++i) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(turn, size - done));
    std::string piece = i % 3 == 0 ? Text(n, r) : i % 3 == 1 ? Records(n, r) : Noise(n, r);
    if (!f.Write(piece.data(), n)) return false;
    done += n;
  }
  return true;
}

// zlib level 9 over one file on one core, read in the run's 102400-byte chunks and written out
// in 65536-byte pieces as it comes: the baseline of the one-file figures.
PlainResult PlainZlibStreamed(const std::string& path, const std::string& outPath) {
  PlainResult result;
  double start = Seconds();
  double cpuStart = ProcessCpuSeconds();
  win::File in = win::File::OpenRead(path.c_str());
  win::File out = win::File::Create(outPath.c_str());
  int64_t left = in.Size();
  std::vector<unsigned char> chunk(kbp::kChunkSize), piece(65536);
  z_stream z{};
  deflateInit(&z, 9);
  int flush = Z_NO_FLUSH;
  do {
    size_t n = left < static_cast<int64_t>(chunk.size()) ? static_cast<size_t>(left) : chunk.size();
    if (n > 0 && !in.Read(chunk.data(), n)) std::fprintf(stderr, "read %s\n", path.c_str());
    left -= static_cast<int64_t>(n);
    flush = left > 0 ? Z_NO_FLUSH : Z_FINISH;
    z.next_in = chunk.data();
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = piece.data();
      z.avail_out = static_cast<uInt>(piece.size());
      deflate(&z, flush);
      size_t produced = piece.size() - z.avail_out;
      out.Write(piece.data(), produced);
      result.output += produced;
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  result.seconds = Seconds() - start;
  result.cpuSeconds = ProcessCpuSeconds() - cpuStart;
  return result;
}

// The largest working set seen while it lives, looked at every 20 ms by a thread of its own (the
// process's peak also holds whatever ran before).
class WorkingSetSampler {
 public:
  WorkingSetSampler() : stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    peak_ = WorkingSetMB();
    thread_ = ::CreateThread(nullptr, 0, &Main, this, 0, nullptr);
  }
  ~WorkingSetSampler() { Stop(); }
  double Stop() {
    if (thread_) {
      ::SetEvent(stop_);
      ::WaitForSingleObject(thread_, INFINITE);
      ::CloseHandle(thread_);
      ::CloseHandle(stop_);
      thread_ = nullptr;
    }
    return peak_;
  }

 private:
  static DWORD WINAPI Main(void* self) {
    auto* s = static_cast<WorkingSetSampler*>(self);
    for (;;) {
      s->peak_ = std::max(s->peak_, WorkingSetMB());
      if (::WaitForSingleObject(s->stop_, 20) != WAIT_TIMEOUT) return 0;
    }
  }
  HANDLE stop_;
  HANDLE thread_ = nullptr;
  double peak_ = 0;
};

// The stored size of the archive's first FILE entry, or -1.
int64_t FirstBlockSize(const std::wstring& archivePath) {
  win::File archive = win::File::OpenRead(archivePath.c_str());
  win::FileSource src(archive);
  kbp::IndexLocation where;
  kbp::ByteBuffer text;
  if (kbp::LocateIndex(src, kbp::Layout::Plain, &where) != kbp::Error::None ||
      kbp::ReadIndexText(src, where, &text) != kbp::Error::None)
    return -1;
  kbp::LineReader lines(text);
  kbp::Span line;
  while (lines.Next(&line)) {
    kbp::IndexEntry e;
    if (kbp::ParseIndexLine(line, &e) == kbp::Error::None && e.kind == kbp::EntryKind::File)
      return e.stored;
  }
  return -1;
}

struct OneFileRun {
  RunResult run;
  bool completed = false;
  int64_t block = -1;     // the file's block in the archive
  double peakMB = 0;      // the working set during the run
  double beforeMB = 0;    // and before it
};

OneFileRun CompressOneFile(const std::string& source, const std::wstring& archivePath,
                           size_t workers) {
  OneFileRun r;
  r.beforeMB = WorkingSetMB();
  WorkingSetSampler sampler;
  r.run = Compress(DroppedRows({win::WideOrMarked(source)}), archivePath, workers);
  r.peakMB = sampler.Stop();
  r.completed = r.run.boxes.size() == 1 && r.run.boxes[0] == archiver::kTextCompressDone;
  r.block = FirstBlockSize(archivePath);
  return r;
}

void PrintOneFile(uint64_t size, const OneFileRun& c, const PlainResult& plain,
                  const PlainResult& libdeflate) {
  const double mb = 1024.0 * 1024.0;
  std::printf("one file          %.1f MB of mixed data; run %s, %zu workers\n", size / mb,
              c.completed ? "completed" : "FAILED", c.run.workers);
  std::printf("run               %.2f s  %.2f MB/s   (CPU %.2f s)\n", c.run.seconds,
              size / mb / c.run.seconds, c.run.cpu);
  std::printf("plain zlib -9     %.2f s  %.2f MB/s   (CPU %.2f s)  one core: read + deflate + write\n",
              plain.seconds, size / mb / plain.seconds, plain.cpuSeconds);
  std::printf("plain libdeflate 9 %.2f s  %.2f MB/s   (CPU %.2f s)  one core: read whole + deflate + write\n",
              libdeflate.seconds, size / mb / libdeflate.seconds, libdeflate.cpuSeconds);
  std::printf("run / plain zlib  %.3f of its time by the clock (goal <= 0.25 on 2 cores), "
              "%.3f by CPU time; run / plain libdeflate %.3f by the clock\n",
              c.run.seconds / plain.seconds, c.run.cpu / plain.cpuSeconds,
              c.run.seconds / libdeflate.seconds);
  std::printf("block size        %lld bytes, plain zlib -9 %llu bytes: %+.3f %%; plain libdeflate 9 "
              "%llu bytes: %+.3f %% (the pieces' cost; goal < 0.2 %%)\n",
              static_cast<long long>(c.block), static_cast<unsigned long long>(plain.output),
              (double(c.block) / double(plain.output) - 1.0) * 100.0,
              static_cast<unsigned long long>(libdeflate.output),
              (double(c.block) / double(libdeflate.output) - 1.0) * 100.0);
  std::printf("working set       %.1f MB at most during the run (%.1f MB before)\n", c.peakMB,
              c.beforeMB);
}

// The default run's one-file case: a file of `megabytes` through the run and plain zlib.
bool OneFile(double megabytes, const std::string& workDir, size_t workers) {
  kbptest::RemoveTree(workDir);
  win::ForceDirectories(workDir.c_str());
  const std::string source = workDir + "\\one.dat";
  const uint64_t size = static_cast<uint64_t>(megabytes * 1024 * 1024);
  if (!WriteMixedFile(source, size, 4242)) {
    std::printf("cannot write %s\n", source.c_str());
    return false;
  }
  OneFileRun c = CompressOneFile(source, win::WideOrMarked(workDir + "\\one.kbp"), workers);
  PlainResult plain = PlainZlibStreamed(source, workDir + "\\plain.bin");
  PlainResult libdeflate = PlainLibdeflate({source}, workDir + "\\plain.bin");
  PrintOneFile(size, c, plain, libdeflate);
  kbptest::RemoveTree(workDir);
  return c.completed;
}

bool SameFile(const std::string& a, const std::string& b) {
  win::File fa = win::File::OpenRead(a.c_str()), fb = win::File::OpenRead(b.c_str());
  if (!fa.valid() || !fb.valid() || fa.Size() != fb.Size()) return false;
  std::vector<char> ba(1 << 20), bb(1 << 20);
  for (int64_t left = fa.Size(); left > 0;) {
    size_t n = left < static_cast<int64_t>(ba.size()) ? static_cast<size_t>(left) : ba.size();
    if (!fa.Read(ba.data(), n) || !fb.Read(bb.data(), n) || std::memcmp(ba.data(), bb.data(), n))
      return false;
    left -= static_cast<int64_t>(n);
  }
  return true;
}

std::string Arg(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return fallback;
}
bool Flag(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return true;
  return false;
}

}  // namespace

// --large: one file of `gigabytes` of mixed data through both runs and back.
int Large(double gigabytes, const std::string& workDir, size_t workers) {
  const double mb = 1024.0 * 1024.0;
  kbptest::RemoveTree(workDir);
  win::ForceDirectories((workDir + "\\in").c_str());
  win::ForceDirectories((workDir + "\\out").c_str());
  const std::string source = workDir + "\\in\\large.dat";
  const uint64_t size = static_cast<uint64_t>(gigabytes * 1024 * mb);
  if (!WriteMixedFile(source, size, 777)) {
    std::printf("cannot write %s\n", source.c_str());
    return 1;
  }
  double before = WorkingSetMB();
  const std::wstring archivePath = win::WideOrMarked(workDir + "\\large.kbp");
  OneFileRun one = CompressOneFile(source, archivePath, workers);
  const RunResult& c = one.run;
  double peakCompress = PeakWorkingSetMB();
  RunResult x = Extract(archivePath, win::WideOrMarked(workDir + "\\out\\"), workers);
  double peak = PeakWorkingSetMB();
  win::File archive = win::File::OpenRead(archivePath.c_str());
  int64_t archiveSize = archive.Size();
  archive.Close();
  bool same = SameFile(source, workDir + "\\out\\large.dat");
  std::printf("large file        %.2f GB of mixed data (%llu bytes)\n", size / mb / 1024,
              static_cast<unsigned long long>(size));
  std::printf("compression       %.1f s  %.2f MB/s, %zu workers, archive %lld bytes; %s\n",
              c.seconds, size / mb / c.seconds, c.workers, static_cast<long long>(archiveSize),
              c.boxes.size() == 1 && c.boxes[0] == archiver::kTextCompressDone ? "completed"
                                                                                : "FAILED");
  std::printf("extraction        %.1f s  %.2f MB/s; %s; %s\n", x.seconds, size / mb / x.seconds,
              x.boxes.size() == 1 && x.boxes[0] == archiver::kTextExtractDone ? "completed"
                                                                              : "FAILED",
              same ? "identical to the file" : "DIFFERS from the file");
  std::printf("peak working set  %.1f MB after compression, %.1f MB after extraction "
              "(%.1f MB before)\n", peakCompress, peak, before);
  PlainResult plain = PlainZlibStreamed(source, workDir + "\\plain.bin");
  PlainResult libdeflate = PlainLibdeflate({source}, workDir + "\\plain.bin");
  std::printf("\n");
  PrintOneFile(size, one, plain, libdeflate);
  kbptest::RemoveTree(workDir);
  return same && one.completed ? 0 : 1;
}

int main(int argc, char** argv) {
  char temp[MAX_PATH + 1];
  ::GetTempPathA(sizeof temp, temp);
  const size_t workers = static_cast<size_t>(std::atoi(Arg(argc, argv, "--workers", "0").c_str()));
  if (Flag(argc, argv, "--large")) {
    double gb = std::atof(Arg(argc, argv, "--large", "5").c_str());
    return Large(gb > 0 ? gb : 5, Arg(argc, argv, "--work", (std::string(temp) + "kbp-bench-large").c_str()),
                 workers);
  }
  std::string corpus = Arg(argc, argv, "--corpus", (std::string(temp) + "kbp-bench-corpus").c_str());
  double scale = std::atof(Arg(argc, argv, "--scale", "1").c_str());
  long long zipSize = std::atoll(Arg(argc, argv, "--zip-size", "0").c_str());
  double unzipSeconds = std::atof(Arg(argc, argv, "--unzip-seconds", "0").c_str());

  if (Flag(argc, argv, "--generate-only")) {
    std::printf("generating the corpus in %s (scale %.2f)\n", corpus.c_str(), scale);
    return Generate(corpus, scale) ? 0 : 1;
  }
  if (!win::IsFile((corpus + "\\done.flag").c_str())) {
    // Generated by a child, so that this process's peak working set is the runs'.
    wchar_t selfWide[win::kMaxPathLength + 1];
    win::ModulePath(selfWide, win::kMaxPathLength + 1);
    std::string self = win::Cp949OrMarked(selfWide);
    char scaleText[32];
    std::snprintf(scaleText, sizeof scaleText, "%g", scale);
    std::string cmd = std::string("\"") + self + "\" --generate-only --corpus \"" + corpus +
                      "\" --scale " + scaleText;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      return 1;
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
  }

  // The corpus has plain names: its paths serve as code page 949 text too.
  archiver::WideList found;
  archiver::FindAllFiles(found, win::WideOrMarked(corpus), L"*", true);
  archiver::StringList files;
  for (const std::wstring& f : found) files.push_back(win::Cp949OrMarked(f));
  uint64_t total = 0, largest = 0;
  for (const std::string& f : files) {
    if (!win::IsFile(f.c_str())) continue;
    win::File in = win::File::OpenRead(f.c_str());
    uint64_t n = static_cast<uint64_t>(in.Size());
    total += n;
    if (n > largest) largest = n;
  }
  // The archive in a folder of its own: the extraction writes next to it.
  std::string workDir = std::string(temp) + "kbp-bench-work";
  kbptest::RemoveTree(workDir);
  win::ForceDirectories((workDir + "\\pipeline").c_str());
  const std::string archivePath = workDir + "\\pipeline\\kbp-bench.kbp";
  const std::wstring wideArchive = win::WideOrMarked(archivePath);
  const std::wstring extractFolder = win::WideOrMarked(workDir + "\\pipeline\\");
  std::string plainPath = workDir + "\\plain.bin";
  std::string plainOut = workDir + "\\plain\\";
  std::string corpusName = corpus.substr(win::FolderPartLength(corpus.c_str()));
  const std::string extractedTree = workDir + "\\pipeline\\" + corpusName;

  // The runs first, so that the peak working set is theirs.
  double baseline = WorkingSetMB();
  RunResult compress = Compress(DroppedRows({win::WideOrMarked(corpus)}), wideArchive, workers);
  double peakCompress = PeakWorkingSetMB();
  bool done = compress.boxes.size() == 1 && compress.boxes[0] == archiver::kTextCompressDone;
  win::File archive = win::File::OpenRead(archivePath.c_str());
  int64_t archiveSize = archive.Size();
  archive.Close();

  const int rounds = std::max(1, std::atoi(Arg(argc, argv, "--extract-rounds", "3").c_str()));
  std::vector<RunResult> extractRuns;
  std::vector<PlainResult> inflateRuns;
  bool extracted = true;
  size_t same = 0, checked = 0;
  double peakExtract = 0;
  PlainResult plain, libdeflated;
  // Extraction by the run and by plain inflate in turns (neighbours on a shared machine come
  // and go); each output tree is removed before the next round, so that every round creates
  // its files. Plain zlib compression comes after the first round, when the peak of the runs
  // has been taken.
  for (int round = 0; round < rounds; ++round) {
    RunResult x = Extract(wideArchive, extractFolder, workers);
    extractRuns.push_back(x);
    extracted = extracted && x.boxes.size() == 1 && x.boxes[0] == archiver::kTextExtractDone;
    if (round == 0) {
      peakExtract = PeakWorkingSetMB();
      // The extracted tree must be the corpus.
      for (const std::string& f : files) {
        if (!win::IsFile(f.c_str())) continue;
        ++checked;
        if (SameFile(f, extractedTree + f.substr(corpus.size()))) ++same;
      }
      plain = PlainZlib(files, plainPath);
      libdeflated = PlainLibdeflate(files, plainPath);
      ::DeleteFileW(win::WideOrMarked(plainPath).c_str());
    }
    kbptest::RemoveTree(extractedTree);
    inflateRuns.push_back(PlainInflate(archivePath, plainOut, true));
    kbptest::RemoveTree(workDir + "\\plain");
  }
  kbptest::RemoveTree(workDir);
  auto fastest = [](const auto& runs) {
    size_t best = 0;
    for (size_t i = 1; i < runs.size(); ++i)
      if (runs[i].seconds < runs[best].seconds) best = i;
    return runs[best];
  };
  const RunResult extract = fastest(extractRuns);
  const PlainResult inflated = fastest(inflateRuns);

  const double mb = 1024.0 * 1024.0;
  std::printf("corpus            %zu entries, %.1f MB, largest file %.1f MB\n", files.size(),
              total / mb, largest / mb);
  std::printf("compression run   %s, %zu workers\n", done ? "completed" : "FAILED", compress.workers);
  for (const std::string& e : compress.boxes)
    if (!done) std::printf("  box: %s\n", e.c_str());
  std::printf("run               %.2f s  %.2f MB/s   (CPU %.2f s)\n", compress.seconds,
              total / mb / compress.seconds, compress.cpu);
  std::printf("plain zlib -9     %.2f s  %.2f MB/s   (CPU %.2f s)  one core: read + deflate + write;"
              " deflate alone %.2f MB/s\n",
              plain.seconds, total / mb / plain.seconds, plain.cpuSeconds,
              total / mb / plain.deflateSeconds);
  std::printf("plain libdeflate 9 %.2f s  %.2f MB/s   (CPU %.2f s)  one core: read + deflate + write;"
              " deflate alone %.2f MB/s\n",
              libdeflated.seconds, total / mb / libdeflated.seconds, libdeflated.cpuSeconds,
              total / mb / libdeflated.deflateSeconds);
  std::printf("run / plain zlib  %.3f of its time by the clock (goal <= 0.22 on 2 cores), "
              "%.3f by CPU time; run / plain libdeflate %.3f by the clock\n",
              compress.seconds / plain.seconds, compress.cpu / plain.cpuSeconds,
              compress.seconds / libdeflated.seconds);
  std::printf("archive size      %lld bytes (plain zlib streams %llu bytes: archive %s them; "
              "plain libdeflate %llu bytes)\n",
              static_cast<long long>(archiveSize), static_cast<unsigned long long>(plain.output),
              uint64_t(archiveSize) <= plain.output ? "no larger than" : "LARGER than",
              static_cast<unsigned long long>(libdeflated.output));
  if (zipSize > 0) {
    std::printf("zip -9 -r         %lld bytes; archive / zip = %.4f\n", zipSize,
                double(archiveSize) / double(zipSize));
  } else {
    std::printf("zip -9 -r         not given (bench/run.sh passes it)\n");
  }
  std::printf("peak working set  %.1f MB after compression, %.1f MB after extraction "
              "(%.1f MB before; goal <= 64 MB); largest file %.1f MB\n",
              peakCompress, peakExtract, baseline, largest / mb);
  std::printf("\nextraction run    %s, %zu workers; %zu of %zu files identical to the corpus\n",
              extracted ? "completed" : "FAILED", extract.workers, same, checked);
  std::printf("(the fastest of %d rounds each, in turns)\n", rounds);
  std::printf("run               %.2f s  %.2f MB/s   (CPU %.2f s)\n", extract.seconds,
              total / mb / extract.seconds, extract.cpu);
  std::printf("plain inflate     %.2f s  %.2f MB/s   (CPU %.2f s)  read + inflate + safe save;"
              " inflate alone %.2f MB/s\n",
              inflated.seconds, total / mb / inflated.seconds, inflated.cpuSeconds,
              total / mb / inflated.deflateSeconds);
  std::printf("run / plain       %.3f of its speed by the clock (goal >= 4 on 2 cores); by round:",
              inflated.seconds / extract.seconds);
  for (size_t i = 0; i < extractRuns.size(); ++i)
    std::printf(" %.3f", inflateRuns[i].seconds / extractRuns[i].seconds);
  std::printf("\n");
  // Under Wine each file's create, rename and close wait for the one wineserver, whose own
  // time counts for neither: the process's CPU time says how much work each does.
  std::printf("                  %.3f of its CPU time (the process's, wineserver's not counted)\n",
              extract.cpu / inflated.cpuSeconds);
  if (unzipSeconds > 0) {
    std::printf("unzip (native)    %.2f s  %.2f MB/s; run / unzip = %.3f\n", unzipSeconds,
                total / mb / unzipSeconds, unzipSeconds / extract.seconds);
  }
  bool oneFile = true;
  const double oneFileMB = std::atof(Arg(argc, argv, "--one-file", "400").c_str());
  if (oneFileMB > 0) {
    std::printf("\n");
    std::fflush(stdout);
    oneFile = OneFile(oneFileMB, std::string(temp) + "kbp-bench-one-file", workers);
  }
  return done && extracted && same == checked && oneFile ? 0 : 1;
}
