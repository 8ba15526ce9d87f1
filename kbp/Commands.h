// The subcommands of kbp. Each adds itself to the command line and, when it is the one given,
// leaves the run to do in `run`.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace kbptool {

struct GlobalOptions {
  bool quiet = false;
  unsigned jobs = 0;  // 0: one worker per processor
};

using CommandRun = std::function<int(const GlobalOptions&)>;
using AddCommand = void (*)(CLI::App& app, CommandRun& run);

void AddListCommand(CLI::App& app, CommandRun& run);
void AddTestCommand(CLI::App& app, CommandRun& run);
void AddExtractCommand(CLI::App& app, CommandRun& run);
void AddCreateCommand(CLI::App& app, CommandRun& run);
void AddSfxCommand(CLI::App& app, CommandRun& run);

// The ARCHIVE operand of l, t and x and the PATTERNs after it; `patternsAlso` ends the
// patterns' help.
void AddArchiveAndPatterns(CLI::App& command, std::string& archive,
                           std::vector<std::string>& patterns, const std::string& patternsAlso);

// The worker count the options ask for.
unsigned WorkerCount(const GlobalOptions& options);

}  // namespace kbptool
