// kbp: lists, tests, extracts and creates .kbp archives and builds self-extractors for Windows.
#include <CLI/CLI.hpp>
#include <new>
#include <thread>

#include "Commands.h"
#include "ExitCode.h"
#include "posix/Signals.h"

namespace {

const kbptool::AddCommand kCommands[] = {
    kbptool::AddListCommand,   kbptool::AddTestCommand, kbptool::AddExtractCommand,
    kbptool::AddCreateCommand, kbptool::AddSfxCommand,
};

const char kExitCodes[] =
    "Exit codes: 0 all done; 1 warnings (entries left out, refused or not written: a file or "
    "folder that cannot be made, a name in the way; each named on stderr); 2 fatal (a damaged "
    "or unreadable archive, an output that cannot be written, a write that failed once a file "
    "was made, which stops the run); 7 command-line error; 8 out of memory; 130 interrupted.";

}  // namespace

namespace kbptool {

unsigned WorkerCount(const GlobalOptions& options) {
  if (options.jobs > 0) return options.jobs;
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

}  // namespace kbptool

int main(int argc, char** argv) {
  CLI::App app(
      "kbp: .kbp archives on Linux: list, test, extract, create, and build "
      "self-extractors for Windows.",
      "kbp");
  app.footer(kExitCodes);
  app.set_version_flag("--version", std::string("kbp ") + KBP_VERSION);
  app.require_subcommand(1);
  kbptool::GlobalOptions options;
  app.add_flag("-q,--quiet", options.quiet, "No progress line")->configurable(false);
  app.add_option("-j,--jobs", options.jobs, "Workers (default: one per processor)")
      ->check(CLI::Range(1, 1024));
  kbptool::CommandRun run;
  for (kbptool::AddCommand add : kCommands) add(app, run);
  for (CLI::App* sub : app.get_subcommands({})) sub->fallthrough();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : kbptool::kExitCommandLine;
  }
  posix::CatchInterrupts();
  try {
    if (!run) return kbptool::kExitCommandLine;
    const int code = run(options);
    // A Ctrl-C that came after the last piece of work still ends the run as interrupted.
    return posix::Interrupted() ? kbptool::kExitInterrupted : code;
  } catch (const std::bad_alloc&) {
    std::fputs("kbp: out of memory\n", stderr);
    return kbptool::kExitNoMemory;
  }
}
