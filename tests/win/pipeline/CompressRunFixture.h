// What the tests of compression runs without a window share: a run driven to its end on a
// given number of workers, with what it said (events, gauge values) kept for the test.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archiver/runs/CompressRun.h"
#include "archiver/text/RunTexts.h"
#include "PipelineTestSupport.h"
#include "win32/Paths.h"

namespace test {

using archiver::CompressEntry;
using archiver::CompressRun;
using archiver::CompressSettings;
using archiver::RunEvent;

struct Outcome {
  std::vector<RunEvent> events;
  std::vector<int> gauges;
  int64_t archiveBytes = 0;
  size_t workers = 0;
  std::vector<std::string> Boxes() const {
    std::vector<std::string> r;
    for (const RunEvent& e : events)
      if (e.kind == RunEvent::Message || e.kind == RunEvent::Error) r.push_back(e.text);
    return r;
  }
  // The rows whose status became "done", in the order the events came.
  std::vector<size_t> DoneRows() const {
    std::vector<size_t> r;
    for (const RunEvent& e : events)
      if (e.kind == RunEvent::RowText && e.sub == archiver::kSubStatus &&
          e.text != kBytesCompressing)
        r.push_back(e.row);
    return r;
  }
  bool Has(RunEvent::Kind kind) const {
    for (const RunEvent& e : events)
      if (e.kind == kind) return true;
    return false;
  }
};

class CompressRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree = std::make_unique<TempTree>();
    tree->Folder("out");
  }
  std::string ArchivePath() { return tree->Path("out\\result.kbp"); }
  // A row for a file or folder of the tree, captioned with its relative path, listed as what it
  // is now.
  CompressEntry Row(const std::string& relative) {
    std::wstring source = Wide(tree->Path(relative));
    return {relative, source, "size", win::IsFolder(source.c_str()), ""};
  }
  // Runs the rows to their end on `workers` workers; `onEvent` sees every event as it comes,
  // with the run (to cancel it). The members onGauge (every gauge value, with the run) and
  // readCheck (the read seam, which may reach the run through `running`) are set by the test
  // when it needs them.
  Outcome Compress(std::vector<CompressEntry> rows, size_t workers,
                   const std::function<void(CompressRun&, const RunEvent&)>& onEvent = nullptr,
                   const std::function<DWORD(int64_t, size_t)>& writeCheck = nullptr) {
    CompressSettings settings;
    settings.archivePath = Wide(ArchivePath());
    settings.workers = workers;
    settings.writeCheck = writeCheck;
    settings.readCheck = readCheck;
    CompressRun run(settings, std::move(rows));
    running = &run;
    run.Start();
    Outcome out;
    out.workers = run.WorkerCount();
    archiver::DriveToEnd(
        run,
        [&](const RunEvent& e) {
          out.events.push_back(e);
          if (onEvent) onEvent(run, e);
        },
        [&](int g) {
          out.gauges.push_back(g);
          if (onGauge) onGauge(run, g);
        });
    out.archiveBytes = run.ArchiveBytes();
    running = nullptr;
    return out;
  }

  std::unique_ptr<TempTree> tree;
  std::function<void(CompressRun&, int)> onGauge;
  std::function<DWORD(const std::wstring&, int64_t, size_t)> readCheck;
  CompressRun* running = nullptr;  // during Compress
};

}  // namespace test
