// Benchmark of the compression pipeline against plain zlib over the same files.
//
//   pipeline_bench [--corpus DIR] [--scale S] [--zip-size BYTES] [--unzip-seconds S]
//                  [--extract-rounds N] [--generate-only] [--pipeline-only]
//
// The corpus (about 330 MB at scale 1: text, binary records, already-compressed data, many
// small files and one file of about 100 MB) is generated deterministically into DIR when it is
// not there yet, by a child process, so that this process's peak working set shows the
// pipeline alone. The run then compresses the corpus through the real pipeline on the hidden
// main form, measures its peak working set, compresses the same files with plain zlib at level 9
// fed in the same 102400-byte chunks; then it extracts the archive through the real extraction
// pipeline and with plain zlib inflate (102400-byte output pieces), in turns for N rounds (3),
// and prints the figures, those of extraction from the fastest round of each.
// bench/run.sh passes the size of `zip -9 -r` of the same tree and the time `unzip` took for it.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "EntryList/FindAllFiles.h"
#include "win32/Text.h"
#include "TestFiles.h"
#include "Messages.h"
#include "UserSeam.h"
#include "archive/Format.h"
#include "archive/IndexReader.h"
#include "uMainForm.h"
#include "win32/File.h"
#include "win32/Paths.h"

namespace {

// ---- Corpus ----

struct Random {
  uint64_t state;
  uint32_t Next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
  }
};

std::vector<std::string> MakeVocabulary(Random& r) {
  std::vector<std::string> words;
  for (int i = 0; i < 400; ++i) {
    std::string w;
    int n = 2 + r.Next() % 9;
    for (int k = 0; k < n; ++k) w += static_cast<char>('a' + r.Next() % 26);
    words.push_back(w);
  }
  return words;
}

std::string Text(size_t size, Random& r) {
  static Random vr{42};
  static const std::vector<std::string> vocabulary = MakeVocabulary(vr);
  std::string s;
  s.reserve(size + 32);
  while (s.size() < size) {
    uint32_t x = r.Next();
    // A skewed choice of words, so that some are frequent.
    size_t i = (x % 400) * ((x >> 9) % 400) / 400;
    s += vocabulary[i];
    switch ((x >> 18) % 16) {
      case 0: s += ". "; break;
      case 1: s += ", "; break;
      case 2: s += "\r\n"; break;
      case 3: s += " " + std::to_string(r.Next() % 100000) + " "; break;
      default: s += ' ';
    }
  }
  s.resize(size);
  return s;
}

// Records of little-endian numbers that grow slowly, with some noise: compresses about 2:1.
std::string Records(size_t size, Random& r) {
  std::string s(size, '\0');
  uint32_t a = r.Next(), b = 0;
  for (size_t i = 0; i + 16 <= size; i += 16) {
    a += r.Next() % 64;
    b = r.Next();
    uint32_t words[4] = {a, static_cast<uint32_t>(i), b & 0xFF00FF, 0xDEADBEEF};
    std::memcpy(&s[i], words, 16);
  }
  return s;
}

std::string Noise(size_t size, Random& r) {
  std::string s(size, '\0');
  for (size_t i = 0; i + 4 <= size; i += 4) {
    uint32_t x = r.Next();
    std::memcpy(&s[i], &x, 4);
  }
  return s;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  win::ForceDirectories(path.substr(0, win::FolderPartLength(path.c_str())).c_str());
  win::File f = win::File::Create(path.c_str());
  return f.valid() && f.Write(bytes.data(), bytes.size());
}

bool Generate(const std::string& dir, double scale) {
  Random r{12345};
  auto mb = [&](double n) { return static_cast<size_t>(n * scale * 1024 * 1024); };
  bool ok = true;
  // One large file: text and records in turns.
  {
    std::string big;
    big.reserve(mb(100));
    while (big.size() < mb(100)) big += (big.size() / mb(1)) % 3 ? Text(mb(1), r) : Records(mb(1), r);
    big.resize(mb(100));
    ok = ok && WriteFile(dir + "\\big\\huge.dat", big);
  }
  for (int i = 0; i < 30; ++i)
    ok = ok && WriteFile(dir + "\\text\\doc" + std::to_string(i) + ".txt",
                         Text(mb(0.5 + (r.Next() % 300) / 100.0), r));
  for (int i = 0; i < 30; ++i)
    ok = ok && WriteFile(dir + "\\bin\\table" + std::to_string(i) + ".bin",
                         Records(mb(0.5 + (r.Next() % 300) / 100.0), r));
  for (int i = 0; i < 20; ++i)
    ok = ok && WriteFile(dir + "\\packed\\photo" + std::to_string(i) + ".jpg",
                         Noise(mb(1.0 + (r.Next() % 400) / 100.0), r));
  for (int i = 0; i < 800; ++i)
    ok = ok && WriteFile(dir + "\\small\\d" + std::to_string(i % 7) + "\\note" +
                             std::to_string(i) + ".txt",
                         Text(1024 + r.Next() % (40 * 1024), r));
  win::ForceDirectories((dir + "\\small\\empty").c_str());
  ok = ok && WriteFile(dir + "\\done.flag", "");
  return ok;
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

// CPU time of the calling thread: the window's thread, in the pipeline runs.
double ThreadCpuSeconds() {
  FILETIME created, exited, kernel, user;
  ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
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

class BenchSeam : public archiver::UserSeam {
 public:
  void SetOwner(HWND) override {}
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  bool AskSaveName(std::wstring* path) override {
    *path = win::WideOrMarked(archive);
    return true;
  }
  bool AskOpenName(std::wstring* path) override {
    *path = win::WideOrMarked(archive);
    return true;
  }
  void StartExplorer(const std::wstring&, const std::wstring&) override {}
  void CloseWindow(HWND) override {}
  std::wstring ProgramFolder() override { return std::wstring(); }

  std::string archive;
  std::vector<std::string> messages, errors;
};

void Pump(const archiver::TfrmExtracter& form) {
  MSG msg;
  while (form.Running()) {
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    if (form.Running()) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

struct PlainResult {
  double seconds = 0;        // read, deflate, write
  double cpuSeconds = 0;
  double deflateSeconds = 0; // deflate alone
  uint64_t output = 0;
};

// zlib level 9 over the same files, fed in the same 102400-byte chunks, each file read whole
// and its stream written to one output file.
PlainResult PlainZlib(const archiver::StringList& files, const std::string& outPath) {
  PlainResult result;
  double start = Seconds();
  double cpuStart = ProcessCpuSeconds();
  win::File out = win::File::Create(outPath.c_str());
  std::vector<unsigned char> input, output;
  for (const std::string& path : files) {
    if (!win::IsFile(path.c_str())) continue;
    win::File in = win::File::OpenRead(path.c_str());
    int64_t size = in.Size();
    input.resize(static_cast<size_t>(size));
    if (size > 0 && !in.Read(input.data(), input.size())) std::fprintf(stderr, "read %s\n", path.c_str());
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

int main(int argc, char** argv) {
  char temp[MAX_PATH + 1];
  ::GetTempPathA(sizeof temp, temp);
  std::string corpus = Arg(argc, argv, "--corpus", (std::string(temp) + "kbp-bench-corpus").c_str());
  double scale = std::atof(Arg(argc, argv, "--scale", "1").c_str());
  long long zipSize = std::atoll(Arg(argc, argv, "--zip-size", "0").c_str());
  double unzipSeconds = std::atof(Arg(argc, argv, "--unzip-seconds", "0").c_str());

  if (Flag(argc, argv, "--generate-only")) {
    std::printf("generating the corpus in %s (scale %.2f)\n", corpus.c_str(), scale);
    return Generate(corpus, scale) ? 0 : 1;
  }
  if (!win::IsFile((corpus + "\\done.flag").c_str())) {
    // Generated by a child, so that this process's peak working set is the pipeline's.
    char self[MAX_PATH + 1];
    win::ModulePath(self);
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
  std::string archivePath = workDir + "\\pipeline\\kbp-bench.kbp";
  std::string plainPath = workDir + "\\plain.bin";
  std::string plainOut = workDir + "\\plain\\";
  std::string corpusName = corpus.substr(win::FolderPartLength(corpus.c_str()));

  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&icc);
  BenchSeam seam;
  seam.archive = archivePath;
  archiver::InstallErrorHandler(&seam);
  double baseline = WorkingSetMB();
  double pipelineSeconds = 0, pipelineCpu = 0, pipelineWindowCpu = 0;
  {
    archiver::TfrmExtracter form(seam, false);
    form.listFileDrop(nullptr, {win::WideOrMarked(corpus)});
    double start = Seconds();
    double cpuStart = ProcessCpuSeconds();
    double thread0 = ThreadCpuSeconds();
    form.btnDoCompressClick(nullptr);
    Pump(form);
    pipelineWindowCpu = ThreadCpuSeconds() - thread0;
    pipelineSeconds = Seconds() - start;
    pipelineCpu = ProcessCpuSeconds() - cpuStart;
  }
  double peak = PeakWorkingSetMB();
  bool done = seam.messages.size() == 1 && seam.messages[0] == archiver::kTextCompressDone &&
              seam.errors.empty();
  win::File archive = win::File::OpenRead(archivePath.c_str());
  int64_t archiveSize = archive.Size();
  archive.Close();

  // --pipeline-only: for looking at the pipeline alone with outside tools.
  PlainResult plain;
  if (Flag(argc, argv, "--pipeline-only")) {
    kbptest::RemoveTree(workDir);
    std::printf("pipeline          %.2f s (CPU %.2f s)\n", pipelineSeconds, pipelineCpu);
    return done ? 0 : 1;
  }
  plain = PlainZlib(files, plainPath);
  ::DeleteFileA(plainPath.c_str());

  // Extraction: the pipeline next to the archive, plain inflate into a folder of its own, in
  // turns, a few rounds (it takes seconds, and neighbours on a shared machine come and go);
  // each output tree is removed before the next round, so that every round creates its files.
  const int rounds = std::max(1, std::atoi(Arg(argc, argv, "--extract-rounds", "3").c_str()));
  struct Timed {
    double seconds = 0, cpu = 0, windowCpu = 0;
  };
  std::vector<Timed> extractRuns;
  std::vector<PlainResult> inflateRuns, safeInflateRuns;
  BenchSeam extractSeam;
  extractSeam.archive = archivePath;
  archiver::InstallErrorHandler(&extractSeam);
  bool extracted = true;
  size_t same = 0, checked = 0;
  const std::string extractedTree = workDir + "\\pipeline\\" + corpusName;
  for (int round = 0; round < rounds; ++round) {
    extractSeam.messages.clear();
    Timed t;
    {
      archiver::TfrmExtracter form(extractSeam, false);
      double start = Seconds();
      double cpuStart = ProcessCpuSeconds();
      double thread0 = ThreadCpuSeconds();
      form.btn1Click(nullptr);
      Pump(form);
      t.windowCpu = ThreadCpuSeconds() - thread0;
      t.seconds = Seconds() - start;
      t.cpu = ProcessCpuSeconds() - cpuStart;
    }
    extractRuns.push_back(t);
    extracted = extracted && extractSeam.messages.size() == 1 &&
                extractSeam.messages[0] == archiver::kTextExtractDone && extractSeam.errors.empty();
    if (round == 0) {
      // The extracted tree must be the corpus.
      for (const std::string& f : files) {
        if (!win::IsFile(f.c_str())) continue;
        ++checked;
        if (SameFile(f, extractedTree + f.substr(corpus.size()))) ++same;
      }
    }
    kbptest::RemoveTree(extractedTree);
    inflateRuns.push_back(PlainInflate(archivePath, plainOut, false));
    kbptest::RemoveTree(workDir + "\\plain");
    safeInflateRuns.push_back(PlainInflate(archivePath, plainOut, true));
    kbptest::RemoveTree(workDir + "\\plain");
  }
  kbptest::RemoveTree(workDir);
  auto fastest = [](const auto& runs) {
    size_t best = 0;
    for (size_t i = 1; i < runs.size(); ++i)
      if (runs[i].seconds < runs[best].seconds) best = i;
    return runs[best];
  };
  const Timed extract = fastest(extractRuns);
  const PlainResult inflated = fastest(inflateRuns);
  const PlainResult safeInflated = fastest(safeInflateRuns);

  const double mb = 1024.0 * 1024.0;
  std::printf("corpus            %zu entries, %.1f MB, largest file %.1f MB\n", files.size(),
              total / mb, largest / mb);
  std::printf("pipeline run      %s\n", done ? "completed" : "FAILED (see messages)");
  for (const std::string& e : seam.errors) std::printf("  error: %s\n", e.c_str());
  std::printf("pipeline          %.2f s  %.2f MB/s   (CPU %.2f s: %.2f MB/s; window thread %.2f s)\n",
              pipelineSeconds, total / mb / pipelineSeconds, pipelineCpu, total / mb / pipelineCpu,
              pipelineWindowCpu);
  std::printf("plain zlib -9     %.2f s  %.2f MB/s   (CPU %.2f s: %.2f MB/s)  read + deflate + write;"
              " deflate alone %.2f MB/s\n",
              plain.seconds, total / mb / plain.seconds, plain.cpuSeconds,
              total / mb / plain.cpuSeconds, total / mb / plain.deflateSeconds);
  std::printf("pipeline / zlib   %.3f by the clock, %.3f by CPU time\n",
              plain.seconds / pipelineSeconds, plain.cpuSeconds / pipelineCpu);
  std::printf("archive size      %lld bytes (plain zlib streams %llu bytes, index and trailer %lld)\n",
              static_cast<long long>(archiveSize), static_cast<unsigned long long>(plain.output),
              static_cast<long long>(archiveSize) - static_cast<long long>(plain.output));
  if (zipSize > 0) {
    std::printf("zip -9 -r         %lld bytes; archive / zip = %.4f\n", zipSize,
                double(archiveSize) / double(zipSize));
  } else {
    std::printf("zip -9 -r         not given (bench/run.sh passes it)\n");
  }
  std::printf("peak working set  %.1f MB (%.1f MB before the run; largest file %.1f MB)\n", peak,
              baseline, largest / mb);
  std::printf("\nextraction run    %s; %zu of %zu files identical to the corpus\n",
              extracted ? "completed" : "FAILED (see messages)", same, checked);
  for (const std::string& e : extractSeam.errors) std::printf("  error: %s\n", e.c_str());
  std::printf("(the fastest of %d rounds each, in turns)\n", rounds);
  std::printf("pipeline          %.2f s  %.2f MB/s   (CPU %.2f s: %.2f MB/s; window thread %.2f s)\n",
              extract.seconds, total / mb / extract.seconds, extract.cpu, total / mb / extract.cpu,
              extract.windowCpu);
  std::printf("plain inflate     %.2f s  %.2f MB/s   (CPU %.2f s: %.2f MB/s)  read + inflate + write;"
              " inflate alone %.2f MB/s\n",
              inflated.seconds, total / mb / inflated.seconds, inflated.cpuSeconds,
              total / mb / inflated.cpuSeconds, total / mb / inflated.deflateSeconds);
  std::printf("  the same, saved as the pipeline saves: %.2f s  %.2f MB/s;"
              " pipeline / that %.3f\n",
              safeInflated.seconds, total / mb / safeInflated.seconds,
              safeInflated.seconds / extract.seconds);
  std::printf("pipeline / plain  %.3f by the clock, %.3f by CPU time; by round:",
              inflated.seconds / extract.seconds, inflated.cpuSeconds / extract.cpu);
  for (size_t i = 0; i < extractRuns.size(); ++i)
    std::printf(" %.3f", inflateRuns[i].seconds / extractRuns[i].seconds);
  std::printf("\n");
  if (unzipSeconds > 0) {
    std::printf("unzip (native)    %.2f s  %.2f MB/s; pipeline / unzip = %.3f\n", unzipSeconds,
                total / mb / unzipSeconds, unzipSeconds / extract.seconds);
  } else {
    std::printf("unzip             not given (bench/run.sh passes it)\n");
  }
  return done && extracted && same == checked ? 0 : 1;
}
