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
#include "archive/ArchiveTail.h"
#include "archive/ByteBuffer.h"
#include "archive/ExtensionBlock.h"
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

// What Windows would mark a file with: read-only where its owner may not write it, hidden
// where its name begins with a dot, archive for a file.
uint32_t WindowsAttributes(const GatheredEntry& entry) {
  uint32_t attributes = entry.folder ? 0 : kbp::kAttributeArchive;
  if (!(entry.stamp.mode & 0200) && !entry.link) attributes |= kbp::kAttributeReadOnly;
  if (!entry.names.empty() && entry.names.back()[0] == '.') attributes |= kbp::kAttributeHidden;
  return attributes;
}

// The extension block's records of every line: time and attributes always, the real name
// where the index holds a substitute, the target of a link.
void AddRecords(const std::vector<GatheredEntry>& entries, const CompressResult& result,
                kbp::ExtensionWriter* records) {
  for (size_t line = 0; line < result.lineRows.size(); ++line) {
    const GatheredEntry& entry = entries[result.lineRows[line]];
    const uint32_t at = static_cast<uint32_t>(line);
    if (entry.stamped) {
      records->AddTime(at, entry.stamp.time);
      records->AddAttributes(at, WindowsAttributes(entry), entry.stamp.mode);
    }
    const std::string real = RealNameRecord(entry);
    if (!real.empty()) records->AddRealName(at, real.data(), real.size());
    if (entry.link) records->AddLinkTarget(at, entry.linkTarget.data(), entry.linkTarget.size());
  }
}

// The archive's blocks, then its index and extension block, into `fd`; false when the run
// ended early (the reason on the console).
bool WriteArchive(const std::vector<GatheredEntry>& entries, int fd, const std::string& name,
                  const std::string& spillFolder, const CompressLimits& limits,
                  const GlobalOptions& g, Console& console) {
  CompressResult result;
  if (!RunCompressJob(entries, fd, name, spillFolder, WorkerCount(g), console, &result, limits))
    return false;
  kbp::ExtensionWriter records;
  AddRecords(entries, result, &records);
  kbp::ByteBuffer tail;
  if (kbp::BuildArchiveTail(*result.lines, &records, &tail) != kbp::Error::None) {
    console.Fail(kExitNoMemory, "out of memory");
    return false;
  }
  if (!posix::WriteAll(fd, tail.data(), tail.size())) {
    console.Fatal(name + ": " + std::strerror(errno));
    return false;
  }
  return true;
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
  CompressLimits limits;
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
  if (!WriteArchive(entries, out.fd(), o.archive, out.folder(), CompressLimits(), g, console))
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
