// kbp t ARCHIVE [PATTERN...]: inflates every chosen entry (ChosenEntries.h) to nowhere, checking each against its index size and
// its stream's end; writes nothing.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "ArchiveIndex.h"
#include "ChosenEntries.h"
#include "Commands.h"
#include "ExtractJob.h"

namespace kbptool {

namespace {

struct TestOptions {
  std::string archive;
  std::vector<std::string> patterns;
};

// Runs the extraction job with writing turned off. An archive that cannot be opened ends the run
// with the code the console holds by then.
int RunTest(const TestOptions& o, const GlobalOptions& g) {
  Console console(g.quiet);
  OpenedArchive archive;
  if (!OpenArchive(o.archive, &archive, console)) return console.exitCode();
  ChosenEntries chosen(o.patterns);
  ExtractSettings settings;
  settings.write = false;
  settings.workers = WorkerCount(g);
  // The job gets only a pointer, so chosen has to outlive it; its count is read again for the
  // closing line.
  settings.chosen = &chosen;
  RunExtractJob(archive, settings, console);
  // Comes before the exit code is looked at: a pattern that matched nothing is a warning, and the
  // closing line is for a run without any.
  chosen.WarnUnmatched(console);
  if (console.exitCode() == kExitOk && !g.quiet)
    std::fprintf(stderr, "kbp: %s: %s, all sound\n", o.archive.c_str(),
                 Counted(static_cast<int64_t>(chosen.chosen()), "entry", "entries").c_str());
  return console.exitCode();
}

}  // namespace

void AddTestCommand(CLI::App& app, CommandRun& run) {
  // The parser writes into these options and the command reads them after this function has
  // returned, so the callbacks share their ownership.
  auto o = std::make_shared<TestOptions>();
  CLI::App* c = app.add_subcommand("t", "Test an archive: inflate every entry, write nothing");
  AddArchiveAndPatterns(*c, o->archive, o->patterns, "");
  c->callback([o, &run] { run = [o](const GlobalOptions& g) { return RunTest(*o, g); }; });
}

}  // namespace kbptool
