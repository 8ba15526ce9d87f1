// What the extension block keeps of one entry, as a writer found it on disk: its time and
// attributes, its real name where the index holds a substitute, a link's target. Each front end
// fills it from its own platform (CompressFrontEnd::RowRecords); the records made of it are the
// same for both programs.
#pragma once

#include <cstdint>
#include <string>

#include "archive/ExtensionBlock.h"

namespace engine {

struct EntryRecords {
  bool stamped = false;     // time and attributes were read
  uint64_t time = 0;        // 100-ns units since 1601-01-01 00:00 UTC
  uint32_t attributes = 0;  // Windows' bits; those outside kbp::kKeptAttributes are dropped
  bool hasMode = false;     // a POSIX writer: the permission bits too
  uint32_t mode = 0;
  std::string realName;  // UTF-8, '/' between names; empty where the index path is the real one
  bool link = false;     // stored as a link: its block holds linkTarget
  std::string linkTarget;
};

// The records of index line `line`: time and attributes where read, the real name where there
// is one, the target of a link.
void AddEntryRecords(uint32_t line, const EntryRecords& entry, kbp::ExtensionWriter* records);

}  // namespace engine
