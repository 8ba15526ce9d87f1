// kbp a ARCHIVE PATH...: creates an archive from files and folders, gathered as the archiver
// gathers a drop (Gathering.h) and compressed on every core (CompressJob.h).
#include <CLI/CLI.hpp>
#include <cstring>
#include <memory>

#include "Commands.h"
#include "CompressJob.h"
#include "Gathering.h"
#include "OutputFile.h"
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
