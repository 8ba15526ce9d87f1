/*
 * Writes messages and a progress line to stderr for several threads. Both go out under one mutex:
 * a message first erases the progress line, and the next Draw puts it back. The exit code and the
 * byte count are atomics, so workers add bytes without waiting for a draw. StartProgress has to
 * come before Draw, since it sets the total and the start time the text is computed from.
 */
#include "Console.h"

#include <algorithm>
#include <cstdio>

#include "posix/Terminal.h"

namespace kbptool {

namespace {

std::string Duration(double seconds) {
  // Rounded to the nearest second, and capped first so that the cast stays in range: 59.6 gives
  // 1:00, 3725 gives 1:02:05.
  long s = static_cast<long>(std::min(seconds, 1e9) + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// The text as one line that does nothing to the terminal: control characters (from names on
// disk, which may hold any byte but '/' and NUL) are shown as \xNN.
std::string OneLine(const std::string& text) {
  std::string line;
  for (unsigned char c : text) {
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 names readable; a newline becomes \x0A.
    if (c >= 0x20 && c != 0x7F) {
      line += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      line += hex;
    }
  }
  return line;
}

}  // namespace

std::string HumanBytes(double bytes) {
  static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB"};
  int unit = 0;
  // 1536 becomes 1.5 KB; PB is the last unit, however large the count.
  while (bytes >= 1024 && unit < 5) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
  return text;
}

Console::Console(bool quiet) : quiet_(quiet), terminal_(posix::StderrIsTerminal()) {}

void Console::Warn(const std::string& text) { Fail(kExitWarning, text); }

void Console::Fatal(const std::string& text) { Fail(kExitFatal, text); }

void Console::Fail(int exitCode, const std::string& text) {
  int seen = exitCode_.load();
  // A failed exchange reloads seen, so Worse is judged again against what another thread stored.
  // This comes before the text check: an empty text still counts.
  while (!exitCode_.compare_exchange_weak(seen, Worse(seen, exitCode))) {
  }
  if (text.empty()) return;
  std::lock_guard<std::mutex> hold(lock_);
  ClearLineLocked();
  std::fprintf(stderr, "kbp: %s\n", OneLine(text).c_str());
  std::fflush(stderr);
}

void Console::StartProgress(int64_t totalBytes) {
  std::lock_guard<std::mutex> hold(lock_);
  total_ = totalBytes;
  done_ = 0;
  started_ = std::chrono::steady_clock::now();
  lastDraw_ = started_;
}

std::string Console::ProgressText() const {
  const int64_t done = done_.load();
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  const double speed = elapsed > 0 ? done / elapsed : 0;
  // Capped, as done can pass the total when a file has grown; a total of zero shows as 100%.
  const double part = total_ > 0 ? std::min(1.0, double(done) / double(total_)) : 1.0;
  const int percent = static_cast<int>(part * 100);
  std::string text = std::to_string(percent) + "%  " + HumanBytes(double(done)) + " / " +
                     HumanBytes(double(total_)) + "  " + HumanBytes(speed) + "/s";
  if (speed > 0 && done < total_) text += "  " + Duration((total_ - done) / speed) + " left";
  // The bar takes what the line has left.
  const int columns = posix::StderrColumns() - 1;
  // The brackets and the space take three: 79 columns with 40 of text leave a bar of 36, 18 filled
  // at half.
  const int width = columns - static_cast<int>(text.size()) - 3;
  if (width >= 10) {
    const int filled = static_cast<int>(width * part);
    text = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] " + text;
  }
  if (static_cast<int>(text.size()) > columns) text.resize(columns > 0 ? columns : 0);
  return text;
}

void Console::Draw() {
  if (quiet_ || !terminal_) return;
  std::lock_guard<std::mutex> hold(lock_);
  auto now = std::chrono::steady_clock::now();
  // Once a message has cleared the line, drawing_ is false and the wait is skipped.
  if (drawing_ && now - lastDraw_ < std::chrono::milliseconds(200)) return;
  lastDraw_ = now;
  std::string text = ProgressText();
  std::fprintf(stderr, "\r%s\033[K", text.c_str());
  std::fflush(stderr);
  drawing_ = true;
}

void Console::FinishProgress() {
  std::lock_guard<std::mutex> hold(lock_);
  ClearLineLocked();
}

void Console::ClearLineLocked() {
  if (!drawing_) return;
  std::fprintf(stderr, "\r\033[K");
  drawing_ = false;
}

std::string Counted(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace kbptool
