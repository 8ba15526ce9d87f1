// kbp x ARCHIVE [-C DIR] [-k]: extracts every entry below DIR (the current folder by default).
#include <CLI/CLI.hpp>
#include <memory>

#include "ArchiveIndex.h"
#include "Commands.h"
#include "ExtractJob.h"

namespace kbptool {

namespace {

struct ExtractOptions {
  std::string archive;
  std::string folder = ".";
  bool keep = false;
};

int RunExtract(const ExtractOptions& o, const GlobalOptions& g) {
  Console console(g.quiet);
  OpenedArchive archive;
  if (!OpenArchive(o.archive, &archive, console)) return console.exitCode();
  ExtractSettings settings;
  settings.folder = o.folder;
  settings.keepExisting = o.keep;
  settings.workers = WorkerCount(g);
  RunExtractJob(archive, settings, console);
  return console.exitCode();
}

}  // namespace

void AddExtractCommand(CLI::App& app, CommandRun& run) {
  auto o = std::make_shared<ExtractOptions>();
  CLI::App* c = app.add_subcommand("x", "Extract an archive");
  c->add_option("ARCHIVE", o->archive, "The archive (.kbp, or a self-extractor)")->required();
  c->add_option("-C,--directory", o->folder, "Extract into this folder (made when missing)");
  c->add_flag("-k,--keep", o->keep,
              "Keep existing files instead of replacing them. Without -k a file of an entry's "
              "name is replaced even when it is read-only, as tar does");
  c->footer(
      "Entries that meet end as one worker going through the index in order ends, on any "
      "number of workers: a later file of a name replaces an earlier one (with -k the first "
      "stays); an entry below a file, a file where a folder is and a folder where a file is are "
      "named in a warning (exit 1). The index is read as a stream: memory does not grow with "
      "the number of entries.");
  c->callback([o, &run] { run = [o](const GlobalOptions& g) { return RunExtract(*o, g); }; });
}

}  // namespace kbptool
