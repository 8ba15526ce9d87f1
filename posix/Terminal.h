// What the progress line needs to know about stderr.
#pragma once

namespace posix {

bool StderrIsTerminal();
// The terminal's width in columns (80 when it cannot be told).
int StderrColumns();

}  // namespace posix
