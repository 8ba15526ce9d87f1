// A run (a compression or an extraction) of the archiver and the one boundary between its
// workers and the window.
//
// How it works
// ------------
// The rows, the workers, their order, cancel and failure are the engine's (engine/OrderedRun.h:
// its note says who waits for whom among the workers). A run of the archiver is the engine's
// Windows front end: its files go through win32/, and everything it says goes to the window's
// inbox as events. The window's thread only starts the run, forwards clicks to it (Cancel, rows
// dropped during a compression) and shows what it says.
//
//   window's thread                          workers (up to one per processor)
//   ---------------                          ---------------------------------
//   Start: the workers are created   ---->   each claims the next row and works it in pieces
//   Cancel: the engine's flag        ---->   looked at before every piece and every copied piece
//   the drain timer: Take            <----   the head row's texts, boxes, the gauge (latest wins)
//   the Ended event: Join (the workers
//     are about to end), run released
//
// What crosses: events (row texts, message and error boxes, the Explorer start, closing the
// window, the end of the run) through the inbox, in row order, and the gauge value (the latest
// wins); the cancel request through the engine.
//
// Who waits for whom: the window never waits for a worker except in Join, which runs only after
// the run's last event (the workers have nothing left to do) or after Cancel (they stop at their
// next piece). A worker never waits for the window: Put does not block beyond the inbox's lock,
// and a box open on the window holds no worker.
//
// The window polls the inbox with a timer while its run lives (fifty times a second). A timer
// message comes after painting and input, so the window stays responsive however busy the
// workers are; the timer is stopped while a drain shows a box, so drains never nest. Without a
// window (tests, the benchmark) a driver waits on the inbox (Wait) and takes the events itself.
//
// A run object is destroyed only after Join (the engine's destructor checks it).
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Mailbox.h"
#include "engine/OrderedRun.h"

namespace archiver {

struct RunEvent {
  enum Kind {
    RowText,   // row, sub-item `sub`, text
    Message,   // a box with an OK button: text
    Error,     // the error box: text (ends in a full stop)
    Explorer,  // start Explorer: `parameters`, working folder `folder` (empty: none)
    Close,     // close the window
    Ended,     // the run's last event: its workers end
  };
  RunEvent(Kind k, size_t r = 0, size_t s = 0, std::string t = {})
      : kind(k), row(r), sub(s), text(std::move(t)) {}
  static RunEvent StartExplorer(std::wstring parameters, std::wstring folder) {
    RunEvent e(Explorer);
    e.parameters = std::move(parameters);
    e.folder = std::move(folder);
    return e;
  }
  Kind kind;
  size_t row;
  size_t sub;
  std::string text;  // code page 949
  std::wstring parameters;
  std::wstring folder;
};

// The window's inbox: the run's events and its gauge.
class RunInbox : public engine::Mailbox<RunEvent> {
 public:
  void Wait(DWORD ms) { engine::Mailbox<RunEvent>::Wait(std::chrono::milliseconds(ms)); }
};

// What both runs of the archiver share: the inbox, and the engine that runs their rows.
class Run {
 public:
  virtual ~Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  RunInbox& Inbox() { return inbox_; }
  // Starts the workers. A worker that cannot be started fails the run: its error box comes
  // through the inbox as any other failure.
  void Start() { Engine().Start(); }
  // Every worker stops at its next piece; the run then ends with its cancel message.
  void Cancel() { Engine().Cancel(); }
  // Closing the window: like Cancel, but the run shows nothing more.
  void Abandon() {
    silent_.store(true);
    Cancel();
  }
  bool CancelRequested() const { return const_cast<Run*>(this)->Engine().CancelRequested(); }
  // Waits until every worker has ended.
  void Join() { Engine().Join(); }
  size_t WorkerCount() { return Engine().WorkerCount(); }

 protected:
  Run() = default;
  virtual engine::OrderedRun& Engine() = 0;
  // Events that the window no longer wants (it is closing) are not put.
  void Put(RunEvent event) {
    if (!Silent()) inbox_.Put(std::move(event));
  }
  bool Silent() const { return silent_.load(); }

 private:
  RunInbox inbox_;
  std::atomic<bool> silent_{false};
};

// Drives a run without a window (tests, the benchmark): hands its events to `onEvent` and its
// gauge values to `onGauge` on the calling thread, in order, until the last one; then joins.
void DriveToEnd(Run& run, const std::function<void(const RunEvent&)>& onEvent,
                const std::function<void(int)>& onGauge = nullptr);

}  // namespace archiver
