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
#include "StubImage.h"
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

// start.dat beside the program, one folder up (dist/linux/kbp finds dist/start.dat), or in
// ../share/kbp (/usr/bin/kbp finds /usr/share/kbp/start.dat, as the Debian package installs it).
std::string DefaultStub() {
  std::vector<char> self(4096);
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return "start.dat";
  std::string folder(self.data(), static_cast<size_t>(n));
  folder.resize(folder.find_last_of('/'));
  for (const std::string& candidate : {folder + "/start.dat", folder + "/../start.dat",
                                        folder + "/../share/kbp/start.dat"}) {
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

// Reads the stub whole (it is small) and checks that it is one; empty when it is, otherwise
// what is wrong with it. Opened without blocking, so that a FIFO given as the stub cannot hold
// the run.
std::string ReadStub(const std::string& path, std::vector<uint8_t>* stub) {
  const std::string giveIt = " (give the stub with --stub)";
  posix::Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st;
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) return std::strerror(errno) + giveIt;
  if (!S_ISREG(st.st_mode)) return "is not a file" + giveIt;
  if (st.st_size > kMaxStubBytes)
    return StubImageFault(nullptr, static_cast<size_t>(kMaxStubBytes) + 1) + giveIt;
  stub->resize(static_cast<size_t>(st.st_size) + 1);
  const ssize_t got = posix::ReadFull(fd.get(), stub->data(), stub->size());
  if (got < 0) return std::strerror(errno);
  stub->resize(static_cast<size_t>(got));
  if (std::string fault = StubImageFault(stub->data(), stub->size()); !fault.empty())
    return fault + ": no self-extractor is made with it" + giveIt;
  return "";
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
  // Standard input has no name to make the self-extractor's from.
  if (o.archive == "-" && o.output.empty()) {
    console.Fail(kExitCommandLine,
                 "-: an archive from standard input needs -o to name the self-extractor");
    return console.exitCode();
  }
  OpenedArchive archive;
  if (!OpenArchive(o.archive, &archive, console)) return console.exitCode();
  if (archive.where.base != 0) {
    console.Fatal(o.archive + ": already a self-extractor");
    return console.exitCode();
  }
  const std::string stubPath = o.stub.empty() ? DefaultStub() : o.stub;
  std::vector<uint8_t> stub;
  if (std::string fault = ReadStub(stubPath, &stub); !fault.empty()) {
    console.Fatal(stubPath + ": " + fault);
    return console.exitCode();
  }
  const std::string output = o.output.empty() ? DefaultOutput(o.archive) : o.output;
  OutputFile out;
  std::string refused;
  if (!out.Prepare(output, &refused)) {
    console.Fatal(output + ": " + refused);
    return console.exitCode();
  }
  // A new self-extractor is executable (within the user's mask), for those who start it
  // through Wine; one that replaces a file keeps that file's mode.
  if (int e = out.Create(0777)) {
    console.Fatal(output + ": " + std::strerror(e));
    return console.exitCode();
  }
  uint8_t length[kbp::kStubLengthSize];
  kbp::PutLE64(length, static_cast<uint64_t>(stub.size()));
  if (!posix::WriteAll(out.fd(), stub.data(), stub.size()) || ::lseek(archive.fd.get(), 0, SEEK_SET) != 0 || CopyAll(archive.fd.get(), out.fd()) < 0 ||
      !posix::WriteAll(out.fd(), length, sizeof length)) {
    StopFailed(output, console);
    return console.exitCode();
  }
  if (int e = out.Commit()) console.Fatal(output + ": " + std::strerror(e));
  return console.exitCode();
}

}  // namespace

void AddSfxCommand(CLI::App& app, CommandRun& run) {
  auto o = std::make_shared<SfxOptions>();
  CLI::App* c = app.add_subcommand("sfx", "Build a self-extractor for Windows from an archive");
  c->add_option("ARCHIVE", o->archive, "The archive (.kbp); - reads it from standard input")
      ->required();
  c->add_option("-o,--output", o->output, "The self-extractor (default: ARCHIVE as .exe). A file there is replaced (its mode "
                 "and owner kept), a link followed; anything else is refused");
  c->add_option("--stub", o->stub, "The stub, a Windows program of at most 64 KiB (default: the start.dat installed "
                "with the program)");
  c->callback([o, &run] { run = [o](const GlobalOptions& g) { return RunSfx(*o, g); }; });
}

}  // namespace kbptool
