// The self-extraction stub: one pass that extracts every entry of an archive into the folder
// that holds the running program.
//
//   RunStub       the main routine: finds the archive (its own file, or the one named by the
//                 first argument), reads the index and hands each line to ExtractEntry
//   ExtractEntry  one index line: its verdict (ParseIndexLine), its path decoded strictly and
//                 checked, a folder created or a file entry extracted
//   SaveEntry     streams a file entry's block through the inflater into a safe save, which
//                 puts the file under its name only when the entry was whole, its time set
//                 before and its attributes after
//
// Where the archive has an extension block, an entry is written under its real name where
// Windows can hold it (name by name; the index's substitute elsewhere), files get their time and
// attributes once whole, and folders theirs after the last entry. A damaged block is reported
// as an entry that failed, and the entries are extracted under their index names.
//
// An error in the archive (a length outside the file, a damaged or truncated block, an entry
// that inflates to more or less than its index size, a malformed line) ends the run with the
// error report and exit code 1. An entry that is refused (its path is not a plain relative path
// or not code page 949) or cannot be saved is skipped; after the last line such skipped entries
// are reported the same way, with exit code 1, so that no failure passes for success.
//
// Paths are UTF-16 and go to the wide file calls; an output path may be up to
// win::kMaxPathLength characters long (the file layer writes a long one in its "\\?\" form).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "FixedText.h"
#include "archive/ByteBuffer.h"
#include "archive/EntryCodec.h"
#include "archive/ExtensionBlock.h"
#include "archive/Error.h"
#include "archive/IndexReader.h"
#include "win32/File.h"
#include "win32/LongPath.h"

namespace stub {

using PathText = FixedText<wchar_t, win::kMaxPathLength + 1>;
// An entry path as the index gives it (code page 949 bytes), kept for the report.
using EntryPathText = FixedText<char, 1024>;

// The state of the one run.
struct StubRun {
  PathText ArchivePath;  // the file read: the first argument, or the stub's own file
  PathText OutputDir;    // the folder part of the stub's own path, with its trailing backslash
  bool HasArgument = false;
  win::File ArchiveFile;
  kbp::IndexLocation Where;   // Where.base is the base offset S, Where.blockLength is L
  kbp::ByteBuffer IndexText;  // the index lines
  size_t CurrentLine = 0;     // counted from 1 once the first line is taken
  kbp::EntryInflater Inflater;  // one zlib stream and its buffers for every entry
  kbp::ExtensionTable Extensions;  // times, attributes and real names, where the archive has them

  // What the error report names: the system's error code of a failed file call, and the entry
  // whose line was being handled.
  DWORD SystemError = 0;
  EntryPathText CurrentPath;

  // Entries that were refused or could not be saved: how many, and the first of them.
  size_t FailedCount = 0;
  size_t FirstFailedLine = 0;
  EntryPathText FirstFailedPath;
  FixedText<char, 512> FirstFailedReason;
  DWORD FirstFailedError = 0;  // the system's error code behind it, when there is one
};

// The whole run; returns the exit code (0 after a full pass, 1 after the error report).
int RunStub(const wchar_t* commandLine);

kbp::Error ExtractEntry(StubRun& run, kbp::Span line);
kbp::Error SaveEntry(StubRun& run, const kbp::IndexEntry& entry, const PathText& target,
                     const kbp::EntryExtras* extras);
// After the last entry: each folder's time and attributes, now that nothing more is written
// into it.
void StampFolders(StubRun& run);

// Notes an entry that was not extracted, with the reason to report (a detail and the system's
// error code may follow it).
void NoteFailedEntry(StubRun& run, const char* reason, const char* detail, DWORD systemError);

// The error report: a modal box titled "Application Error" naming the kind of error and its
// message.
void ShowErrorReport(const StubRun& run, kbp::Error error);
void ShowIncompleteReport(const StubRun& run);

}  // namespace stub
