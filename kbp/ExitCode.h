// The exit codes of kbp, as scripts know them from 7z, and the rule that the worst one wins.
#pragma once

namespace kbptool {

enum ExitCode : int {
  kExitOk = 0,
  kExitWarning = 1,  // entries left out, refused or not written (a file or folder that cannot
                     // be made), each named on stderr
  kExitFatal = 2,    // a damaged or unreadable archive, an output that cannot be written, a
                     // write that failed once its file was made (it stops the run)
  kExitCommandLine = 7,
  kExitNoMemory = 8,
  kExitInterrupted = 130,
};

// The more serious of two outcomes.
inline int Worse(int a, int b) {
  auto rank = [](int c) {
    switch (c) {
      case kExitOk:
        return 0;
      case kExitWarning:
        return 1;
      case kExitFatal:
        return 2;
      case kExitCommandLine:
        return 3;
      case kExitNoMemory:
        return 4;
      default:
        return 5;  // interrupted
    }
  };
  return rank(a) >= rank(b) ? a : b;
}

}  // namespace kbptool
