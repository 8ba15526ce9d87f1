/*
 * Asks the system whether the output streams are terminals and how wide stderr's is.
 */
#include "Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace posix {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

int StderrColumns() {
  winsize ws{};
  // A successful call can still report zero columns.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

}  // namespace posix
