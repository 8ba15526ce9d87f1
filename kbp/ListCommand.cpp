// kbp l ARCHIVE [--json]: one row per entry (kind, size, stored size, the ratio text as stored,
// the path in UTF-8), then a totals row.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "ArchiveIndex.h"
#include "Commands.h"
#include "EntryNames.h"
#include "JsonText.h"
#include "archive/DecimalText.h"

namespace kbptool {

namespace {

struct ListOptions {
  std::string archive;
  bool json = false;
};

struct Totals {
  size_t files = 0, folders = 0;
  int64_t size = 0, stored = 0;
  std::string Ratio() const {
    return size > 0 ? kbp::RatioText((1.0 - double(stored) / double(size)) * 100.0) : "0.00 %";
  }
};

// The entry's path as people read it; a path that is not code page 949 text is shown with its
// bytes as \xNN and said on standard error.
std::string ShownEntryPath(const ListedEntry& e, Console& console) {
  bool exact = true;
  std::string path = ShownPath(e.path, &exact);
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

void PrintText(const OpenedArchive& archive, const Totals& totals, Console& console) {
  std::printf("%-6s %15s %15s %10s  %s\n", "Kind", "Size", "Stored", "Ratio", "Path");
  std::printf("------ --------------- --------------- ----------  ----\n");
  for (const ListedEntry& e : archive.entries) {
    const std::string path = ShownEntryPath(e, console);
    if (e.kind == kbp::EntryKind::Folder) {
      std::printf("%-6s %15s %15s %10s  %s\n", "folder", "-", "-", "-", path.c_str());
    } else {
      std::printf("%-6s %15lld %15lld %10s  %s\n", "file", static_cast<long long>(e.size),
                  static_cast<long long>(e.stored), ShownPath(e.ratio).c_str(), path.c_str());
    }
  }
  std::printf("------ --------------- --------------- ----------  ----\n");
  std::printf("%-6s %15lld %15lld %10s  %zu files, %zu folders\n", "total",
              static_cast<long long>(totals.size), static_cast<long long>(totals.stored),
              totals.Ratio().c_str(), totals.files, totals.folders);
}

void PrintJson(const OpenedArchive& archive, const Totals& totals, Console& console) {
  std::string out = "{\"entries\":[";
  bool first = true;
  for (const ListedEntry& e : archive.entries) {
    const std::string path = ShownEntryPath(e, console);
    out += first ? "\n" : ",\n";
    first = false;
    if (e.kind == kbp::EntryKind::Folder) {
      out += "{\"kind\":\"folder\",\"path\":" + JsonString(path) + "}";
    } else {
      out += "{\"kind\":\"file\",\"size\":" + std::to_string(e.size) +
             ",\"stored\":" + std::to_string(e.stored) +
             ",\"ratio\":" + JsonString(ShownPath(e.ratio)) + ",\"path\":" + JsonString(path) + "}";
    }
  }
  out += "],\n\"totals\":{\"files\":" + std::to_string(totals.files) +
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
  Totals totals;
  for (const ListedEntry& e : archive.entries)
    ++(e.kind == kbp::EntryKind::Folder ? totals.folders : totals.files);
  totals.size = TotalSize(archive.entries);
  totals.stored = TotalStored(archive.entries);
  if (o.json)
    PrintJson(archive, totals, console);
  else
    PrintText(archive, totals, console);
  if (std::fflush(stdout) != 0) console.Fatal("the listing could not be written");
  return console.exitCode();
}

}  // namespace

void AddListCommand(CLI::App& app, CommandRun& run) {
  auto o = std::make_shared<ListOptions>();
  CLI::App* c = app.add_subcommand("l", "List the entries of an archive");
  c->add_option("ARCHIVE", o->archive, "The archive (.kbp, or a self-extractor)")->required();
  c->add_flag("--json", o->json, "Print the listing as JSON");
  c->callback([o, &run] { run = [o](const GlobalOptions& g) { return RunList(*o, g); }; });
}

}  // namespace kbptool
