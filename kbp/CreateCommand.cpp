// kbp a ARCHIVE PATH...: creates an archive from files and folders, gathered as the archiver
// gathers a drop (Gathering.h) and compressed on every core (CompressJob.h).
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
#include "archive/PieceDeflater.h"

namespace kbptool {

namespace {

struct CreateOptions {
  std::string archive;
  std::vector<std::string> paths;
  GatherOptions gather;
  int level = kbp::kCompressionLevel;  // --level
  std::string digit;                    // -1 .. -9: the digit of the last one given
};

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

int RunCreate(const CreateOptions& o, const GlobalOptions& g) {
  Console console(g.quiet);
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
  CompressResult result;
  CompressLimits limits;
  limits.level = o.digit.empty() ? o.level : o.digit[0] - '0';
  if (!RunCompressJob(entries, out.fd(), o.archive, out.folder(), WorkerCount(g), console,
                      &result, limits))
    return console.exitCode();
  kbp::ExtensionWriter records;
  AddRecords(entries, result, &records);
  kbp::ByteBuffer tail;
  if (kbp::BuildArchiveTail(*result.lines, &records, &tail) != kbp::Error::None) {
    console.Fail(kExitNoMemory, "out of memory");
    return console.exitCode();
  }
  if (!posix::WriteAll(out.fd(), tail.data(), tail.size())) {
    console.Fatal(o.archive + ": " + std::strerror(errno));
    return console.exitCode();
  }
  if (int e = out.Commit()) console.Fatal(o.archive + ": " + std::strerror(e));
  return console.exitCode();
}

}  // namespace

void AddCreateCommand(CLI::App& app, CommandRun& run) {
  auto o = std::make_shared<CreateOptions>();
  CLI::App* c = app.add_subcommand("a", "Create an archive from files and folders");
  c->add_option("ARCHIVE", o->archive, "The archive to write. A file there is replaced (its mode and owner kept), a link is "
                 "followed to the file it names; anything else there is refused")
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
  c->callback([o, &run] { run = [o](const GlobalOptions& g) { return RunCreate(*o, g); }; });
}

}  // namespace kbptool
