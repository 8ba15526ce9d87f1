// kbp x ARCHIVE [PATTERN...] [-C DIR] [-k] [-O [-f]]: extracts every chosen entry
// (ChosenEntries.h) below DIR (the current folder by default), making the folders above it;
// with -O, writes the chosen files' bytes to standard output instead, one after the other in
// index order, and nothing to disk.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <memory>

#include "ArchiveIndex.h"
#include "ChosenEntries.h"
#include "Commands.h"
#include "ExtractJob.h"
#include "posix/Terminal.h"

namespace kbptool {

namespace {

struct ExtractOptions {
  std::string archive;
  std::vector<std::string> patterns;
  bool toStdout = false;
  bool force = false;
  std::string folder = ".";
  bool keep = false;
};

int RunExtract(const ExtractOptions& o, const GlobalOptions& g) {
  Console console(g.quiet);
  // As compressors do: no file bytes on a terminal unless asked for twice.
  if (o.toStdout && !o.force && posix::StdoutIsTerminal()) {
    console.Fail(kExitCommandLine,
                 "standard output is a terminal: the files' bytes are not written to it "
                 "(-f forces it)");
    return console.exitCode();
  }
  OpenedArchive archive;
  if (!OpenArchive(o.archive, &archive, console)) return console.exitCode();
  ChosenEntries chosen(o.patterns);
  ExtractSettings settings;
  settings.chosen = &chosen;
  if (o.toStdout) settings.stream = STDOUT_FILENO;
  settings.folder = o.folder;
  settings.keepExisting = o.keep;
  settings.workers = WorkerCount(g);
  RunExtractJob(archive, settings, console);
  chosen.WarnUnmatched(console);
  return console.exitCode();
}

}  // namespace

void AddExtractCommand(CLI::App& app, CommandRun& run) {
  auto o = std::make_shared<ExtractOptions>();
  CLI::App* c = app.add_subcommand("x", "Extract an archive");
  AddArchiveAndPatterns(*c, o->archive, o->patterns, ", with the folders above them");
  CLI::Option* folder =
      c->add_option("-C,--directory", o->folder, "Extract into this folder (made when missing)");
  CLI::Option* keep =
      c->add_flag("-k,--keep", o->keep,
                  "Keep existing files instead of replacing them. Without -k a file of an "
                  "entry's name is replaced even when it is read-only, as tar does");
  CLI::Option* toStdout =
      c->add_flag("-O,--to-stdout", o->toStdout,
                  "Write the chosen files' bytes to standard output, in index order; nothing "
                  "to disk");
  CLI::Option* force =
      c->add_flag("-f,--force", o->force, "With -O: write even when standard output is a terminal");
  // Said here rather than as CLI11's excludes and needs, which crowd the help's columns.
  c->parse_complete_callback([=] {
    if (toStdout->count() > 0 && (folder->count() > 0 || keep->count() > 0))
      throw CLI::ValidationError(folder->count() > 0 ? "-C" : "-k",
                                 "does not go with -O, which writes nothing to disk");
    if (force->count() > 0 && toStdout->count() == 0)
      throw CLI::ValidationError("-f", "goes only with -O");
  });
  c->footer(
      "Entries that meet end as one worker going through the index in order ends, on any "
      "number of workers: a later file of a name replaces an earlier one (with -k the first "
      "stays); an entry below a file, a file where a folder is and a folder where a file is are "
      "named in a warning (exit 1). The index is read as a stream: memory does not grow with "
      "the number of entries.");
  c->callback([o, &run] { run = [o](const GlobalOptions& g) { return RunExtract(*o, g); }; });
}

}  // namespace kbptool
