// Ctrl-C and SIGTERM as a request to stop: the handler only sets a flag that workers look at
// between pieces. The first signal restores the default action, so a second one ends the
// program at once (temporary files may then stay, under their temporary names).
#pragma once

namespace posix {

void CatchInterrupts();
bool Interrupted();
// For tests and for a run that wants to stop as if interrupted.
void RequestInterrupt();

}  // namespace posix
