// kbp: lists, tests, extracts and creates .kbp archives and builds self-extractors for Windows.
#include <CLI/CLI.hpp>
#include <cstdio>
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
    "folder that cannot be made, a name in the way; a pattern that matched nothing; each named "
    "on stderr); 2 fatal (a damaged "
    "or unreadable archive, an output that cannot be written, a write that failed once a file "
    "was made, which stops the run); 7 command-line error; 8 out of memory; 130 interrupted.";

constexpr unsigned kMostWorkers = 1024;

// -j takes a whole number of workers; anything else is named as it was given.
std::string CheckWorkerCount(std::string& text) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
    return "'" + text + "' is not a number";
  const unsigned long n = std::stoul(text);
  if (n < 1 || n > kMostWorkers)
    return "'" + text + "' is not from 1 to " + std::to_string(kMostWorkers);
  return "";
}

// -q and -j, on kbp itself and on every command, so that each command's help lists them and
// they may go before or after it.
void AddGlobalOptions(CLI::App& app, kbptool::GlobalOptions& options) {
  CLI::Option_group* group = app.add_option_group("Global options");
  group->add_flag("-q,--quiet", options.quiet, "No progress line")->configurable(false);
  group->add_option("-j,--jobs", options.jobs, "Workers (default: one per processor)")
      ->type_name("N")
      ->check(CLI::Validator(CheckWorkerCount, "1.." + std::to_string(kMostWorkers)));
}

// The first word that is neither an option nor -j's number: the command, as given.
std::string GivenCommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "-j" || word == "--jobs") {
      ++i;
      continue;
    }
    if (word.empty() || word[0] != '-' || word == "-") return word;
  }
  return "";
}

// A command-line error as one line that names the word at fault.
std::string CommandLineError(const CLI::App& app, const CLI::ParseError& e, int argc,
                             char** argv) {
  const std::string given = GivenCommand(argc, argv);
  std::string commands;
  bool known = false;
  for (const CLI::App* sub : app.get_subcommands({})) {
    commands += (commands.empty() ? "" : ", ") + sub->get_name();
    known = known || sub->get_name() == given;
  }
  std::string text = e.what();
  for (char& c : text)
    if (c == '\n') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // An error in an option before the command (-j abc) is said as it is.
  if (app.get_subcommands().empty() && e.get_name() == "ValidationError") return text;
  if (given.empty()) return "no command given (" + commands + "; kbp --help tells more)";
  if (!known) return "'" + given + "' is not a command (" + commands + ")";
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z'))
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text + " (kbp " + given + " --help tells more)";
}

}  // namespace

namespace kbptool {

void AddArchiveAndPatterns(CLI::App& command, std::string& archive,
                           std::vector<std::string>& patterns, const std::string& patternsAlso) {
  command
      .add_option("ARCHIVE", archive,
                  "The archive (.kbp, or a self-extractor); - reads it from standard input")
      ->required();
  command.add_option("PATTERN", patterns,
                     "Only the entries these match (* ? [...] within a name, ** across folders; "
                     "a folder takes what is below it)" + patternsAlso);
}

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
  AddGlobalOptions(app, options);
  kbptool::CommandRun run;
  for (kbptool::AddCommand add : kCommands) add(app, run);
  for (CLI::App* sub : app.get_subcommands({})) AddGlobalOptions(*sub, options);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    std::fprintf(stderr, "kbp: %s\n", CommandLineError(app, e, argc, argv).c_str());
    return kbptool::kExitCommandLine;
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
