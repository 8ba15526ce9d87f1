/*
 * Cuts a command line into words, leaving out the program's own path, and maps the first one or
 * two words to a start-up action.
 */
#include "StartupArgs.h"

#include <cstring>

namespace archiver {

std::vector<std::string> SplitArgs(const char* commandLine, win::LeadByteTest isLeadByte) {
  std::vector<std::string> args;
  if (!commandLine) return args;
  // No word is longer than the whole line.
  std::string word(std::strlen(commandLine) + 1, '\0');
  win::CommandLineWords words(commandLine, isLeadByte);
  size_t length = 0;
  if (!words.Next(&word[0], word.size(), &length)) return args;  // the program's own path
  while (words.Next(&word[0], word.size(), &length)) args.emplace_back(word.data(), length);
  return args;
}

StartupAction ChooseStartupAction(const std::vector<std::string>& args) {
  StartupAction action;
  using Kind = StartupAction::Kind;
  // With two or more words, an unknown verb leaves the action at its defaults, and words past the
  // second are ignored.
  if (args.size() >= 2) {
    const std::string& verb = args[0];
    const std::string& path = args[1];
    if (verb == "/c") {
      action.kind = Kind::CompressPath;
      action.path = path;
      // The suffix is appended, not swapped: "a.txt" gives "a.txt.kbp".
      action.archiveName = path + ".kbp";
    } else if (verb == "/d") {
      action.kind = Kind::AnalyseArchive;
      action.archiveName = path;
    } else if (verb == "/e") {
      action.kind = Kind::MakeSelfExtractor;
      action.archiveName = path;
    }
  } else if (args.size() == 1) {
    // A lone word is taken as an archive path, even "/c".
    action.kind = Kind::AnalyseArchive;
    action.archiveName = args[0];
  }
  return action;
}

}  // namespace archiver
