// ExtractRows fed as it goes (rows whose count is not known in advance, a window of them at a
// time) and rows that meet on a path: on any number of workers the outcome is one worker's in
// row order.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/ExtractRows.h"

namespace enginetest {
namespace {

using engine::ExtractEnding;
using engine::ExtractRows;

// A row: a file or a folder at a path ('/' between names).
struct Op {
  bool file;
  std::string path;
};

std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

// A tree in memory, changed as a worker changes a disk: a folder is made with the folders on
// its way, a file replaces a file; a file on the way, or a folder where a file goes, refuses
// the row.
class Tree {
 public:
  // Returns what the row came to: "file", "folder" or "refused".
  std::string Apply(const Op& op, size_t row) {
    std::lock_guard<std::mutex> hold(lock_);
    const std::vector<std::string> parts = Split(op.path);
    std::string at;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      at += (i ? "/" : "") + parts[i];
      if (files_.count(at)) return "refused";
      folders_.insert(at);
    }
    if (op.file) {
      if (folders_.count(op.path)) return "refused";
      files_[op.path] = row;
      return "file";
    }
    if (files_.count(op.path)) return "refused";
    folders_.insert(op.path);
    return "folder";
  }
  std::string Shown() const {
    std::string s;
    for (const auto& f : files_) s += f.first + "=" + std::to_string(f.second) + " ";
    for (const auto& d : folders_) s += d + "/ ";
    return s;
  }

 private:
  std::mutex lock_;
  std::map<std::string, size_t> files_;
  std::set<std::string> folders_;
};

class FedRows : public engine::ExtractFrontEnd {
 public:
  FedRows(std::vector<Op> ops, size_t window) : ops_(std::move(ops)), window_(window) {}

  class Worker : public engine::ExtractWorker {
   public:
    explicit Worker(FedRows& owner) : owner_(owner) {}
    void Work(size_t row) override {
      // Earlier rows take longer, so that later ones would overtake them.
      std::this_thread::sleep_for(std::chrono::microseconds(((row * 7) % 5) * 300));
      owner_.outcomes_[row] = owner_.tree_.Apply(owner_.ops_[row], row);
    }

   private:
    FedRows& owner_;
  };
  std::unique_ptr<engine::ExtractWorker> NewWorker() override {
    return std::make_unique<Worker>(*this);
  }
  bool NextRow(size_t row) override {
    if (row == failAt) throw std::runtime_error("the index could not be read again");
    if (row >= ops_.size()) return false;
    EXPECT_EQ(row, fed_);
    ++fed_;
    maxOutstanding = std::max(maxOutstanding, fed_ - committed.size());
    return true;
  }
  bool PlaceOf(size_t row, engine::RowPlace* place) override {
    place->components = Split(ops_[row].path);
    place->file = ops_[row].file;
    return true;
  }
  bool CommitRow(size_t row) override {
    committed.push_back(row);
    return true;
  }
  void Ended(const ExtractEnding& e) override { ending = e; }

  std::string Outcome() const {
    std::string s = tree_.Shown() + "|";
    for (const std::string& o : outcomes_) s += o + " ";
    return s;
  }

  size_t failAt = SIZE_MAX;
  std::vector<size_t> committed;
  size_t maxOutstanding = 0;
  ExtractEnding ending;

 private:
  std::vector<Op> ops_;
  size_t window_;
  size_t fed_ = 0;
  Tree tree_;
  std::vector<std::string> outcomes_ = std::vector<std::string>(ops_.size());
};

std::string RunFed(FedRows& rows, size_t window, size_t workers) {
  ExtractRows run(rows, ExtractRows::Fed{window}, workers);
  run.Start();
  EXPECT_TRUE(run.WaitEnded(std::chrono::seconds(60)));
  run.Join();
  return rows.Outcome();
}

TEST(FedRows, EveryRowCommittedInOrderWithinTheWindow) {
  std::vector<Op> ops;
  for (size_t i = 0; i < 3000; ++i) ops.push_back({true, "f" + std::to_string(i)});
  for (size_t workers : {1, 3, 8}) {
    FedRows rows(ops, 16);
    RunFed(rows, 16, workers);
    EXPECT_EQ(rows.ending.kind, ExtractEnding::Finished);
    ASSERT_EQ(rows.committed.size(), ops.size());
    for (size_t i = 0; i < ops.size(); ++i) ASSERT_EQ(rows.committed[i], i);
    EXPECT_LE(rows.maxOutstanding, 16u);
  }
}

TEST(FedRows, NoRowsAndAFeedThatFails) {
  FedRows none({}, 4);
  RunFed(none, 4, 2);
  EXPECT_EQ(none.ending.kind, ExtractEnding::Finished);
  EXPECT_TRUE(none.committed.empty());

  std::vector<Op> ops;
  for (size_t i = 0; i < 100; ++i) ops.push_back({false, "d" + std::to_string(i)});
  FedRows failing(ops, 8);
  failing.failAt = 50;
  RunFed(failing, 8, 3);
  EXPECT_EQ(failing.ending.kind, ExtractEnding::Failed);
  EXPECT_EQ(failing.ending.failure, "the index could not be read again");
  EXPECT_LE(failing.committed.size(), 50u);
}

// Rows that meet: the same file twice, a file on the way of a later path, a folder then a file
// of its name, a file then a folder of its name, a file below a folder line, and rows that meet
// nobody between them.
TEST(FedRows, RowsThatMeetEndAsOneWorkerInOrder) {
  const std::vector<Op> ops = {
      {true, "same"},   {true, "x1"},     {true, "same"},  {true, "a"},      {true, "x2"},
      {true, "a/b"},    {false, "d"},     {true, "x3"},    {true, "d"},      {true, "e"},
      {false, "e"},     {false, "g"},     {true, "g/h"},   {true, "deep/er/f"}, {true, "deep"},
      {true, "x4"},     {true, "same"},   {false, "a/c"},  {true, "deep/er"},   {true, "x5"},
  };
  FedRows one(ops, 8);
  const std::string expected = RunFed(one, 8, 1);
  EXPECT_NE(expected.find("same=16"), std::string::npos) << expected;
  EXPECT_NE(expected.find("a=3"), std::string::npos) << expected;
  for (size_t workers : {2, 4}) {
    for (int run = 0; run < 20; ++run) {
      SCOPED_TRACE(std::to_string(workers) + " workers, run " + std::to_string(run));
      FedRows rows(ops, 8);
      EXPECT_EQ(RunFed(rows, 8, workers), expected);
      EXPECT_EQ(rows.ending.kind, ExtractEnding::Finished);
    }
  }
}

}  // namespace
}  // namespace enginetest
