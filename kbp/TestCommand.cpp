// kbp t ARCHIVE: inflates every entry to nowhere, checking each against its index size and
// its stream's end; writes nothing.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "ArchiveIndex.h"
#include "Commands.h"
#include "ExtractJob.h"

namespace kbptool {

namespace {

struct TestOptions {
  std::string archive;
};

int RunTest(const TestOptions& o, const GlobalOptions& g) {
  Console console(g.quiet);
  OpenedArchive archive;
  if (!OpenArchive(o.archive, &archive, console)) return console.exitCode();
  ExtractSettings settings;
  settings.write = false;
  settings.workers = WorkerCount(g);
  RunExtractJob(archive, settings, console);
  if (console.exitCode() == kExitOk && !g.quiet)
    std::fprintf(stderr, "kbp: %s: %zu entries, all sound\n", o.archive.c_str(),
                 archive.entryCount());
  return console.exitCode();
}

}  // namespace

void AddTestCommand(CLI::App& app, CommandRun& run) {
  auto o = std::make_shared<TestOptions>();
  CLI::App* c = app.add_subcommand("t", "Test an archive: inflate every entry, write nothing");
  c->add_option("ARCHIVE", o->archive, "The archive (.kbp, or a self-extractor)")->required();
  c->callback([o, &run] { run = [o](const GlobalOptions& g) { return RunTest(*o, g); }; });
}

}  // namespace kbptool
