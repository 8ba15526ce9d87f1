// The ordered rows through ExtractRows: commits in row order whatever order the workers finish
// in, a row work that throws, and worker threads that cannot be started.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/ExtractRows.h"

namespace enginetest {
namespace {

using engine::ExtractEnding;
using engine::ExtractRows;

class RecordingRows : public engine::ExtractFrontEnd {
 public:
  std::function<void(size_t row)> onWork;

  class Worker : public engine::ExtractWorker {
   public:
    explicit Worker(RecordingRows& owner) : owner_(owner) {}
    void Work(size_t row) override {
      // Later rows finish sooner, so that rows wait done ahead of the head.
      std::this_thread::sleep_for(std::chrono::microseconds(200 * ((row * 7) % 5)));
      if (owner_.onWork) owner_.onWork(row);
    }

   private:
    RecordingRows& owner_;
  };
  std::unique_ptr<engine::ExtractWorker> NewWorker() override {
    return std::make_unique<Worker>(*this);
  }
  bool CommitRow(size_t row) override {
    committed.push_back(row);
    return true;
  }
  void Ended(const ExtractEnding& e) override {
    ending = e;
    ++endings;
  }

  std::vector<size_t> committed;  // with the token; read after Join
  ExtractEnding ending;
  int endings = 0;
};

void RunToEnd(ExtractRows& run) {
  run.Start();
  ASSERT_TRUE(run.WaitEnded(std::chrono::seconds(60)));
  run.Join();
}

TEST(OrderedRows, RowsCommitInRowOrderOnAnyNumberOfWorkers) {
  for (size_t workers : {1, 2, 5}) {
    SCOPED_TRACE(workers);
    RecordingRows frontEnd;
    ExtractRows run(frontEnd, 40, 3, workers);
    RunToEnd(run);
    EXPECT_EQ(run.WorkerCount(), workers);
    ASSERT_EQ(frontEnd.committed.size(), 40u);
    for (size_t i = 0; i < 40; ++i) EXPECT_EQ(frontEnd.committed[i], i);
    EXPECT_EQ(frontEnd.ending.kind, ExtractEnding::Finished);
    EXPECT_EQ(frontEnd.endings, 1);
  }
}

TEST(OrderedRows, NoRowsEndAsFinished) {
  RecordingRows frontEnd;
  ExtractRows run(frontEnd, 0, 3, 2);
  RunToEnd(run);
  EXPECT_EQ(frontEnd.ending.kind, ExtractEnding::Finished);
  EXPECT_TRUE(frontEnd.committed.empty());
}

// An exception escaping a row's work fails the run with its text; the other workers stop and
// the rows before it stay committed.
TEST(OrderedRows, AnExceptionInARowFailsTheRunWithItsText) {
  for (size_t workers : {1, 3}) {
    SCOPED_TRACE(workers);
    RecordingRows frontEnd;
    frontEnd.onWork = [](size_t row) {
      if (row == 7) throw std::runtime_error("row seven broke");
    };
    ExtractRows run(frontEnd, 30, 3, workers);
    RunToEnd(run);
    EXPECT_EQ(frontEnd.ending.kind, ExtractEnding::Failed);
    EXPECT_EQ(frontEnd.ending.failure, "row seven broke");
    EXPECT_LE(frontEnd.committed.size(), 7u);
    EXPECT_EQ(frontEnd.endings, 1);
  }
}

TEST(OrderedRows, AThreadThatCannotBeStartedFailsTheRun) {
  struct Case {
    size_t failingStart;  // 0: the first thread
    size_t workers;
  };
  for (Case c : {Case{0, 1}, Case{0, 3}, Case{1, 3}, Case{2, 3}}) {
    SCOPED_TRACE(std::to_string(c.failingStart) + " of " + std::to_string(c.workers));
    RecordingRows frontEnd;
    ExtractRows run(frontEnd, 20, 3, c.workers);
    size_t starts = 0;
    run.SetThreadStarter([&](std::function<void()> body) {
      if (starts++ == c.failingStart)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no thread");
      return std::thread(std::move(body));
    });
    run.Start();
    // Without any worker, the run has ended by the time Start returns.
    if (c.failingStart == 0) EXPECT_TRUE(run.WaitEnded(std::chrono::milliseconds(0)));
    ASSERT_TRUE(run.WaitEnded(std::chrono::seconds(60)));
    run.Join();
    EXPECT_EQ(run.WorkerCount(), c.failingStart);
    EXPECT_EQ(frontEnd.ending.kind, ExtractEnding::Failed);
    EXPECT_NE(frontEnd.ending.failure.find("no thread"), std::string::npos);
    EXPECT_EQ(frontEnd.endings, 1);
  }
}

TEST(OrderedRows, CancelStopsBeforeTheNextRowAndEndsAsCancelled) {
  RecordingRows frontEnd;
  ExtractRows* current = nullptr;
  frontEnd.onWork = [&](size_t row) {
    if (row == 4) current->Cancel();
  };
  ExtractRows run(frontEnd, 100, 3, 2);
  current = &run;
  RunToEnd(run);
  EXPECT_EQ(frontEnd.ending.kind, ExtractEnding::Cancelled);
  EXPECT_LE(frontEnd.committed.size(), 4u);
  EXPECT_EQ(frontEnd.ending.head, frontEnd.committed.size());
}

}  // namespace
}  // namespace enginetest
