/*
 * Cuts a command line into words and maps them to the action to take at start-up. Both SplitArgs
 * overloads run the same template, which discards the first word, so ChooseStartupAction finds the
 * first real argument at index 0. Paths stay as typed, and nothing here checks that they exist.
 */
#include "archiver/shell/StartupArgs.h"

#include <string>

namespace archiver {

namespace {

// A null line, or one without a first word, gives an empty list.
template <typename Char>
std::vector<std::basic_string<Char>> Split(const Char* commandLine, win::LeadByteTest isLeadByte) {
  std::vector<std::basic_string<Char>> args;
  if (!commandLine) return args;
  // No word is longer than the whole line.
  std::basic_string<Char> word(std::char_traits<Char>::length(commandLine) + 1, Char(0));
  win::BasicCommandLineWords<Char> words(commandLine, isLeadByte);
  size_t length = 0;
  if (!words.Next(&word[0], word.size(), &length)) return args;  // the program's own path
  while (words.Next(&word[0], word.size(), &length)) args.emplace_back(word.data(), length);
  return args;
}

}  // namespace

std::vector<std::wstring> SplitArgs(const wchar_t* commandLine) {
  return Split(commandLine, nullptr);
}

std::vector<std::string> SplitArgs(const char* commandLine, win::LeadByteTest isLeadByte) {
  return Split(commandLine, isLeadByte);
}

StartupAction ChooseStartupAction(const std::vector<std::wstring>& args) {
  StartupAction action;
  using Kind = StartupAction::Kind;
  // With two or more arguments the first must be a known switch, or the kind stays None. A single
  // argument is taken as an archive name even if it looks like a switch: "/d" alone analyses an
  // archive called "/d".
  if (args.size() >= 2) {
    const std::wstring& verb = args[0];
    const std::wstring& path = args[1];
    if (verb == L"/c") {
      action.kind = Kind::CompressPath;
      action.path = path;
      action.archiveName = path + L".kbp";
    } else if (verb == L"/d") {
      action.kind = Kind::AnalyseArchive;
      action.archiveName = path;
    } else if (verb == L"/e") {
      action.kind = Kind::MakeSelfExtractor;
      action.archiveName = path;
    }
  } else if (args.size() == 1) {
    action.kind = Kind::AnalyseArchive;
    action.archiveName = args[0];
  }
  return action;
}

}  // namespace archiver
