// kbp l ARCHIVE [PATTERN...] [--json]: one row per chosen entry (ChosenEntries.h: kind, date,
// size, stored size, the ratio text as stored, the path in UTF-8 as kbp x writes it), then a
// totals row of what was listed. The date (UTC) and a link's kind come from the extension block;
// an archive without one shows no dates. Each row is printed as its line is read: nothing of the
// listing is held.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ctime>
#include <memory>

#include "ArchiveIndex.h"
#include "ChosenEntries.h"
#include "Commands.h"
#include "EntryNames.h"
#include "JsonText.h"
#include "archive/DecimalText.h"

namespace kbptool {

namespace {

struct ListOptions {
  std::string archive;
  std::vector<std::string> patterns;
  bool json = false;
};

// What was listed. An index may make the sums pass 63 bits, where they stay at the largest value.
struct Totals {
  size_t files = 0, folders = 0;
  int64_t size = 0, stored = 0;
  void Add(const ListedEntry& e) {
    if (e.kind == kbp::EntryKind::Folder) {
      ++folders;
      return;
    }
    ++files;
    size = e.size > INT64_MAX - size ? INT64_MAX : size + e.size;
    stored = e.stored > INT64_MAX - stored ? INT64_MAX : stored + e.stored;
  }
  std::string Ratio() const {
    return size > 0 ? kbp::RatioText((1.0 - double(stored) / double(size)) * 100.0) : "0.00 %";
  }
};

// The entry's path as people read it; a path that is not code page 949 text is shown with its
// bytes as \xNN and said on standard error.
std::string ShownEntryPath(const ListedEntry& e, Console& console) {
  bool exact = true;
  std::string path = PathAsShown(e, &exact);
  if (exact) return path;
  // No code page 949 byte, lead or trail, is below 0x20 or 0x7F: such a byte is a control
  // character whatever surrounds it.
  bool control = false;
  for (unsigned char c : e.path) control = control || c < 0x20 || c == 0x7F;
  console.Warn("index line " + std::to_string(e.line) + ": the path " +
               (control ? "holds a control character" : "is not code page 949 text") +
               ": shown as " + path);
  return path;
}

// The entry's date in UTC, "2024-05-01 13:02:03" (or with 'T' and 'Z' for JSON); empty without
// one.
std::string DateText(const ListedEntry& e, bool iso) {
  if (!e.extras.hasTime) return std::string();
  int64_t seconds = 0;
  uint32_t nanoseconds = 0;
  kbp::TimeToUnix(e.extras.time, &seconds, &nanoseconds);
  const time_t t = static_cast<time_t>(seconds);
  struct tm parts;
  if (!::gmtime_r(&t, &parts)) return std::string();
  char text[64];
  std::strftime(text, sizeof text, iso ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

const char* KindText(const ListedEntry& e) {
  if (e.kind == kbp::EntryKind::Folder) return "folder";
  return e.linkTarget.empty() ? "file" : "link";
}

// Prints every chosen entry and adds it to the totals; false when the index could not be read
// again (said on the console).
bool ForEachEntry(const OpenedArchive& archive, ChosenEntries& chosen, Totals& totals,
                  Console& console, const std::function<void(const ListedEntry&)>& print) {
  ArchiveEntries entries(archive);
  ListedEntry e;
  while (entries.Next(&e)) {
    if (!chosen.Chooses(e)) continue;
    totals.Add(e);
    print(e);
  }
  if (std::string failure = entries.failure(); !failure.empty()) {
    console.Fatal(failure);
    return false;
  }
  chosen.ReachedEnd();
  return true;
}

void PrintText(const OpenedArchive& archive, ChosenEntries& chosen, Console& console) {
  Totals totals;
  std::printf("%-6s %-19s %15s %15s %10s  %s\n", "Kind", "Date (UTC)", "Size", "Stored",
              "Ratio", "Path");
  const char* rule = "------ ------------------- --------------- --------------- ----------  ----\n";
  std::fputs(rule, stdout);
  const bool whole = ForEachEntry(archive, chosen, totals, console, [&](const ListedEntry& e) {
    std::string path = ShownEntryPath(e, console);
    if (!e.linkTarget.empty()) path += " -> " + e.linkTarget;
    std::string date = DateText(e, false);
    if (date.empty()) date = "-";
    if (e.kind == kbp::EntryKind::Folder) {
      std::printf("%-6s %-19s %15s %15s %10s  %s\n", "folder", date.c_str(), "-", "-", "-",
                  path.c_str());
    } else {
      std::printf("%-6s %-19s %15lld %15lld %10s  %s\n", KindText(e), date.c_str(),
                  static_cast<long long>(e.size), static_cast<long long>(e.stored),
                  ShownPath(e.ratio).c_str(), path.c_str());
    }
  });
  if (!whole) return;
  std::fputs(rule, stdout);
  std::printf("%-6s %-19s %15lld %15lld %10s  %s, %s\n", "total", "",
              static_cast<long long>(totals.size), static_cast<long long>(totals.stored),
              totals.Ratio().c_str(), Counted(totals.files, "file", "files").c_str(),
              Counted(totals.folders, "folder", "folders").c_str());
}

void PrintJson(const OpenedArchive& archive, ChosenEntries& chosen, Console& console) {
  Totals totals;
  std::fputs("{\"entries\":[", stdout);
  bool first = true;
  std::string out;
  const bool whole = ForEachEntry(archive, chosen, totals, console, [&](const ListedEntry& e) {
    const std::string path = ShownEntryPath(e, console);
    out = first ? "\n" : ",\n";
    first = false;
    const std::string date = DateText(e, true);
    out += std::string("{\"kind\":\"") + KindText(e) + "\"";
    if (!date.empty()) out += ",\"date\":" + JsonString(date);
    if (e.kind == kbp::EntryKind::File) {
      out += ",\"size\":" + std::to_string(e.size) + ",\"stored\":" + std::to_string(e.stored) +
             ",\"ratio\":" + JsonString(ShownPath(e.ratio));
    }
    out += ",\"path\":" + JsonString(path);
    if (!e.linkTarget.empty()) out += ",\"target\":" + JsonString(e.linkTarget);
    out += "}";
    std::fputs(out.c_str(), stdout);
  });
  if (!whole) return;
  out = "],\n\"totals\":{\"files\":" + std::to_string(totals.files) +
         ",\"folders\":" + std::to_string(totals.folders) +
         ",\"size\":" + std::to_string(totals.size) +
         ",\"stored\":" + std::to_string(totals.stored) +
         ",\"ratio\":" + JsonString(totals.Ratio()) + "}}\n";
  std::fputs(out.c_str(), stdout);
}

int RunList(const ListOptions& o, const GlobalOptions& g) {
  Console console(g.quiet);
  OpenedArchive archive;
  if (!OpenArchive(o.archive, &archive, console)) return console.exitCode();
  ChosenEntries chosen(o.patterns);
  if (o.json)
    PrintJson(archive, chosen, console);
  else
    PrintText(archive, chosen, console);
  if (std::fflush(stdout) != 0) console.Fatal("the listing could not be written");
  chosen.WarnUnmatched(console);
  return console.exitCode();
}

}  // namespace

void AddListCommand(CLI::App& app, CommandRun& run) {
  auto o = std::make_shared<ListOptions>();
  CLI::App* c = app.add_subcommand("l", "List the entries of an archive");
  AddArchiveAndPatterns(*c, o->archive, o->patterns, "");
  c->add_flag("--json", o->json, "Print the listing as JSON");
  c->callback([o, &run] { run = [o](const GlobalOptions& g) { return RunList(*o, g); }; });
}

}  // namespace kbptool
