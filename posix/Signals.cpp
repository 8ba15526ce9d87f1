/*
 * Keeps one atomic flag, set by the signal handler or by RequestInterrupt and polled through
 * Interrupted; nothing here clears it.
 */
#include "Signals.h"

#include <signal.h>

#include <atomic>

namespace posix {

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set in a signal handler");

void OnSignal(int) { interrupted.store(true); }

}  // namespace

void CatchInterrupts() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // Without SA_RESTART, a read that is waiting returns EINTR, so its caller can look at the flag.
  sa.sa_flags = SA_RESETHAND;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

bool Interrupted() { return interrupted.load(std::memory_order_relaxed); }

void RequestInterrupt() { interrupted.store(true); }

}  // namespace posix
