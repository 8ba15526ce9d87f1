/*
 * Ties the ordered run to a front end: each worker thread works its claimed rows with tools of its
 * own, and the run's final state becomes the ending the front end is told.
 */
#include "engine/ExtractRows.h"

namespace engine {

ExtractRows::ExtractRows(ExtractFrontEnd& frontEnd, size_t rows, size_t maxAhead, size_t workers)
    : OrderedRun(rows, false, {maxAhead, 0, 0}, workers), frontEnd_(frontEnd) {}

ExtractRows::ExtractRows(ExtractFrontEnd& frontEnd, Fed fed, size_t workers)
    : OrderedRun(0, false, {fed.window, 0, fed.window}, workers), frontEnd_(frontEnd) {
  FeedRows();
}

void ExtractRows::WorkerMain() {
  std::unique_ptr<ExtractWorker> worker = frontEnd_.NewWorker();
  WorkRows([&](size_t row, bool) -> size_t {
    worker->Work(row);
    return 0;
  });
}

std::string ExtractRows::ExceptionText() {
  return frontEnd_.ExceptionText(OrderedRun::ExceptionText());
}

void ExtractRows::PutEnding() {
  ExtractEnding ending;
  ending.head = Head();
  // Failure is asked first, so it wins over the other states; a run neither failed nor finished
  // counts as cancelled.
  if (Failed()) {
    ending.kind = ExtractEnding::Failed;
    ending.failure = Failure();
  } else if (Finished()) {
    ending.kind = ExtractEnding::Finished;
  } else {
    ending.kind = ExtractEnding::Cancelled;
  }
  frontEnd_.Ended(ending);
}

}  // namespace engine
