// Unnamed temporary files: output kept aside while an archive is written, and an archive read
// from a pipe, kept where it can be read at any offset. Neither ever has a name that stays
// behind: the file goes with its last descriptor.
#pragma once

#include <string>

#include "posix/Fd.h"

namespace posix {

// $TMPDIR, or /tmp when it is unset or empty.
std::string TempFolder();

// An unnamed file in `folder` (O_TMPFILE, or a name removed at once where the file system has
// no such files); an invalid descriptor with errno set when none can be made.
Fd UnnamedTempFile(const std::string& folder);

// Standard input as a descriptor that can be read at any offset: a regular file is read where
// it is (a duplicate of descriptor 0), anything else (a pipe, a terminal) is copied to its end
// into an unnamed file in TempFolder() first. An invalid descriptor with errno set when it
// cannot be; EINTR when Ctrl-C or SIGTERM stopped the copy.
Fd SeekableStandardInput();

}  // namespace posix
