// kbp a ARCHIVE PATH... [--exclude PATTERN]... [--exclude-from FILE]...: creates an archive from
// files and folders, gathered as the archiver gathers a drop (Gathering.h), less what the
// exclusions leave out (Exclusions.h), and compressed on every core (CompressJob.h). "-" as the
// archive writes it to standard output, front to back.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstring>
#include <memory>

#include "Commands.h"
#include "CompressJob.h"
#include "Gathering.h"
#include "OutputFile.h"
#include "archive/PieceDeflater.h"
#include "posix/TempFile.h"
#include "posix/Terminal.h"

namespace kbptool {

namespace {

struct CreateOptions {
  std::string archive;
  std::vector<std::string> paths;
  std::vector<std::string> exclude, excludeFrom;
  bool force = false;
  GatherOptions gather;
  int level = kbp::kCompressionLevel;  // --level
  std::string digit;                    // -1 .. -9: the digit of the last one given
};

// Standard output when it is a file: never stored in the archive written to it.
posix::Node StdoutNode() {
  posix::Node node;
  struct stat st;
  if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
    node.kind = posix::NodeKind::File;
    node.device = st.st_dev;
    node.inode = st.st_ino;
  }
  return node;
}

// The archive (its blocks, then its extension block, index and trailer) into `fd`; false when
// the run ended early (the reason on the console).
bool WriteArchive(const std::vector<GatheredEntry>& entries, int fd, const std::string& name,
                  const std::string& spillFolder, const CompressLimits& limits,
                  const GlobalOptions& g, Console& console) {
  CompressResult result;
  return RunCompressJob(entries, fd, name, spillFolder, WorkerCount(g), console, &result, limits);
}

// The level asked for: the last of -1 .. -9, else --level.
CompressLimits LimitsOf(const CreateOptions& o) {
  CompressLimits limits;
  limits.level = o.digit.empty() ? o.level : o.digit[0] - '0';
  return limits;
}

// The patterns of --exclude and of each --exclude-from file; false (said) when a file cannot
// be read.
bool ReadExclusions(const CreateOptions& o, Exclusions* exclusions, Console& console) {
  for (const std::string& p : o.exclude) exclusions->Add(p);
  for (const std::string& file : o.excludeFrom) {
    if (int e = exclusions->AddFromFile(file)) {
      console.Fail(kExitCommandLine, file + ": " + std::strerror(e));
      return false;
    }
  }
  return true;
}

// kbp a - PATH...: the archive goes to standard output, each row whole (a pipe cannot be cut
// back), the rows ahead kept in $TMPDIR.
int RunCreateToStdout(const CreateOptions& o, const GlobalOptions& g, Console& console) {
  if (!o.force && posix::StdoutIsTerminal()) {
    console.Fail(kExitCommandLine,
                 "standard output is a terminal: no archive is written to it (-f forces it)");
    return console.exitCode();
  }
  std::vector<GatheredEntry> entries = GatherEntries(o.paths, StdoutNode(), o.gather, console);
  CompressLimits limits = LimitsOf(o);
  limits.archiveCuts = false;
  WriteArchive(entries, STDOUT_FILENO, "standard output", posix::TempFolder(), limits, g,
               console);
  return console.exitCode();
}

int RunCreate(const CreateOptions& given, const GlobalOptions& g) {
  Console console(g.quiet);
  CreateOptions o = given;
  if (!ReadExclusions(o, &o.gather.exclude, console)) return console.exitCode();
  if (o.archive == "-") return RunCreateToStdout(o, g, console);
  OutputFile out;
  std::string refused;
  if (!out.Prepare(o.archive, &refused)) {
    console.Fatal(o.archive + ": " + refused);
    return console.exitCode();
  }
  // An archive that is being replaced is not stored in itself.
  posix::Node replaced;
  if (out.replacing()) {
    replaced.kind = posix::NodeKind::File;
    replaced.device = out.existingDevice();
    replaced.inode = out.existingInode();
  }
  std::vector<GatheredEntry> entries = GatherEntries(o.paths, replaced, o.gather, console);

  if (int e = out.Create()) {
    console.Fatal(o.archive + ": " + std::strerror(e));
    return console.exitCode();
  }
  if (!WriteArchive(entries, out.fd(), o.archive, out.folder(), LimitsOf(o), g, console))
    return console.exitCode();
  if (int e = out.Commit()) console.Fatal(o.archive + ": " + std::strerror(e));
  return console.exitCode();
}

}  // namespace

void AddCreateCommand(CLI::App& app, CommandRun& run) {
  auto o = std::make_shared<CreateOptions>();
  CLI::App* c = app.add_subcommand("a", "Create an archive from files and folders");
  c->add_option("ARCHIVE", o->archive,
                "The archive to write; - writes it to standard output. A file there is replaced "
                "(its mode and owner kept), a link is followed to the file it names; anything "
                "else there is refused")
      ->required();
  c->add_option("PATH", o->paths, "Files and folders to store")->required();
  c->add_flag("-L,--dereference", o->gather.followLinks,
              "Follow symbolic links and store what they name (without -L a link is stored as a "
              "link)");
  c->add_flag("--one-file-system", o->gather.oneFileSystem,
              "Stay on the file systems of the PATHs: a folder on another one is stored empty");
  // -1 to -9 as gzip and zip take them (the last one given counts), or libdeflate's full range.
  CLI::Option* digits =
      c->add_flag("-1{1},-2{2},-3{3},-4{4},-5{5},-6{6},-7{7},-8{8},-9{9}", o->digit,
                  "Compression level: -1 fastest ... -9 smallest (the default)");
  c->add_option("--level", o->level, "Compression level from 1 to 12 (12: smallest, slowest)")
      ->check(CLI::Range(kbp::kMinLevel, kbp::kMaxLevel))
      ->excludes(digits);
  c->add_option("--exclude", o->exclude,
                "Leave out what PATTERN matches (* ? [...] **), by its path as stored or by its "
                "path from any of its names on; a folder with everything below it. Repeatable")
      ->type_name("PATTERN")
      ->allow_extra_args(false);
  c->add_option("--exclude-from", o->excludeFrom,
                "Leave out what the patterns in FILE match (one a line; # begins a comment "
                "line). Repeatable")
      ->type_name("FILE")
      ->allow_extra_args(false);
  c->add_flag("-f,--force", o->force, "With - : write even when standard output is a terminal");
  c->callback([o, &run] { run = [o](const GlobalOptions& g) { return RunCreate(*o, g); }; });
}

}  // namespace kbptool
