/*
 * Stands in for the window: waits on the inbox, hands on what it takes, and joins after the Ended
 * event.
 */
#include "archiver/runs/Run.h"

namespace archiver {

void DriveToEnd(Run& run, const std::function<void(const RunEvent&)>& onEvent,
                const std::function<void(int)>& onGauge) {
  std::vector<RunEvent> events;
  for (bool ended = false; !ended;) {
    run.Inbox().Wait(200);
    events.clear();
    int gauge = run.Inbox().Take(&events);
    if (gauge >= 0 && onGauge) onGauge(gauge);
    for (const RunEvent& e : events) {
      if (onEvent) onEvent(e);
      // The rest of the batch is still handed on.
      if (e.kind == RunEvent::Ended) ended = true;
    }
  }
  run.Join();
}

}  // namespace archiver
