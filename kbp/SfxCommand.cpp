// kbp sfx ARCHIVE [-o OUT.exe] [--stub start.dat]: writes a self-extractor for Windows: the
// stub, the archive unchanged, and the stub's length (8 bytes, little-endian). The archive is
// read first, so that no self-extractor is built around a damaged one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <memory>

#include "ArchiveIndex.h"
#include "Commands.h"
#include "OutputFile.h"
#include "archive/Format.h"
#include "posix/Fd.h"
#include "posix/Signals.h"

namespace kbptool {

namespace {

struct SfxOptions {
  std::string archive;
  std::string output;
  std::string stub;
};

// start.dat beside the program or one folder up (dist/linux/kbp finds dist/start.dat).
std::string DefaultStub() {
  std::vector<char> self(4096);
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return "start.dat";
  std::string folder(self.data(), static_cast<size_t>(n));
  folder.resize(folder.find_last_of('/'));
  for (const std::string& candidate : {folder + "/start.dat", folder + "/../start.dat"}) {
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
  }
  return folder + "/../start.dat";
}

// The archive's path with ".kbp" taken off and ".exe" put on.
std::string DefaultOutput(const std::string& archive) {
  const std::string ext = ".kbp";
  if (archive.size() > ext.size() &&
      strcasecmp(archive.c_str() + archive.size() - ext.size(), ext.c_str()) == 0)
    return archive.substr(0, archive.size() - ext.size()) + ".exe";
  return archive + ".exe";
}

// Copies all of `from` to `to`; the count copied, or -1 with errno set (EINTR when Ctrl-C or
// SIGTERM stopped it).
int64_t CopyAll(int from, int to) {
  std::vector<char> buffer(1 << 20);
  int64_t total = 0;
  for (;;) {
    if (posix::Interrupted()) {
      errno = EINTR;
      return -1;
    }
    ssize_t got = posix::ReadFull(from, buffer.data(), buffer.size());
    if (got < 0) return -1;
    if (got == 0) return total;
    if (!posix::WriteAll(to, buffer.data(), static_cast<size_t>(got))) return -1;
    total += got;
  }
}

// The copy stopped: interrupted, or a read or write failed (errno).
void StopFailed(const std::string& output, Console& console) {
  if (posix::Interrupted())
    console.Fail(kExitInterrupted, "interrupted");
  else
    console.Fatal(output + ": " + std::strerror(errno));
}

int RunSfx(const SfxOptions& o, const GlobalOptions& g) {
  Console console(g.quiet);
  OpenedArchive archive;
  if (!OpenArchive(o.archive, &archive, console)) return console.exitCode();
  if (archive.where.base != 0) {
    console.Fatal(o.archive + ": already a self-extractor");
    return console.exitCode();
  }
  const std::string stubPath = o.stub.empty() ? DefaultStub() : o.stub;
  posix::Fd stub(::open(stubPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!stub.valid()) {
    console.Fatal(stubPath + ": " + std::strerror(errno) + " (give the stub with --stub)");
    return console.exitCode();
  }
  const std::string output = o.output.empty() ? DefaultOutput(o.archive) : o.output;
  OutputFile out;
  if (int e = out.Create(output)) {
    console.Fatal(output + ": " + std::strerror(e));
    return console.exitCode();
  }
  const int64_t stubLength = CopyAll(stub.get(), out.fd());
  if (stubLength < 0) {
    StopFailed(output, console);
    return console.exitCode();
  }
  if (stubLength == 0) {
    console.Fatal(stubPath + ": the stub is empty");
    return console.exitCode();
  }
  uint8_t length[kbp::kStubLengthSize];
  kbp::PutLE64(length, static_cast<uint64_t>(stubLength));
  if (::lseek(archive.fd.get(), 0, SEEK_SET) != 0 || CopyAll(archive.fd.get(), out.fd()) < 0 ||
      !posix::WriteAll(out.fd(), length, sizeof length)) {
    StopFailed(output, console);
    return console.exitCode();
  }
  // Executable, within the user's mask, for those who start it through Wine.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(out.fd(), 0777 & ~mask);
  if (int e = out.Commit()) console.Fatal(output + ": " + std::strerror(e));
  return console.exitCode();
}

}  // namespace

void AddSfxCommand(CLI::App& app, CommandRun& run) {
  auto o = std::make_shared<SfxOptions>();
  CLI::App* c = app.add_subcommand("sfx", "Build a self-extractor for Windows from an archive");
  c->add_option("ARCHIVE", o->archive, "The archive (.kbp)")->required();
  c->add_option("-o,--output", o->output, "The self-extractor (default: ARCHIVE as .exe)");
  c->add_option("--stub", o->stub, "The stub (default: start.dat from the program's dist/)");
  c->callback([o, &run] { run = [o](const GlobalOptions& g) { return RunSfx(*o, g); }; });
}

}  // namespace kbptool
