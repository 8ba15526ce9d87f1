// Everything kbp says to people goes through here, on stderr: warnings and errors (each one
// line, prefixed "kbp: ", control characters shown as \xNN), and the progress line, which is drawn only when stderr is a
// terminal and -q was not given. Safe to call from every worker; the outcome of the run (the
// exit code) is collected on the way.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "ExitCode.h"

namespace kbptool {

class Console {
 public:
  explicit Console(bool quiet);

  // A warning (exit code 1 at least): an entry left out, refused or not written.
  void Warn(const std::string& text);
  // A fatal error (exit code 2 at least).
  void Fatal(const std::string& text);
  // Any other outcome, with its text (an empty text says nothing).
  void Fail(int exitCode, const std::string& text);
  int exitCode() const { return exitCode_.load(); }

  // The progress line: Start sets the total, Advance adds bytes done, Draw redraws the line
  // (at most a few times a second), Finish clears it.
  void StartProgress(int64_t totalBytes);
  void Advance(int64_t bytes) { done_.fetch_add(bytes, std::memory_order_relaxed); }
  void Draw();
  void FinishProgress();
  int64_t done() const { return done_.load(); }

 private:
  void ClearLineLocked();
  std::string ProgressText() const;

  const bool quiet_;
  const bool terminal_;
  std::mutex lock_;
  std::atomic<int> exitCode_{kExitOk};
  bool drawing_ = false;  // a progress line is on the screen
  std::atomic<int64_t> done_{0};
  int64_t total_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point lastDraw_;
};

// A count for people, in agreement: "1 file", "2 files", "0 files".
std::string Counted(int64_t count, const char* one, const char* many);

// A byte count for people: "512 B", "1.5 MB", "3.2 GB".
std::string HumanBytes(double bytes);

}  // namespace kbptool
