// What the progress line needs to know about stderr, and whether stdout is a terminal (where
// no archive or file bytes are written unless forced).
#pragma once

namespace posix {

bool StderrIsTerminal();
bool StdoutIsTerminal();
// The terminal's width in columns (80 when it cannot be told).
int StderrColumns();

}  // namespace posix
