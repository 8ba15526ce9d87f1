// The stub's main routine: which file to read, where the index is, and the pass over its lines.
#include <windows.h>

#include "Stub.h"
#include "archive/IndexReader.h"
#include "win32/CommandLine.h"
#include "win32/Paths.h"

namespace stub {

namespace {

// Reads the command line and the stub's own path into the run.
kbp::Error StartUp(StubRun& run, const wchar_t* commandLine) {
  wchar_t self[win::kMaxPathLength + 1];
  if (!win::ModulePath(self, win::kMaxPathLength + 1)) {
    run.SystemError = ::GetLastError();
    return kbp::Error::Io;
  }
  // The output goes to the stub's own folder, also for an archive named on the command line.
  run.OutputDir.Add(self, win::FolderPartLength(self));

  // Word 0 is the program; word 1, when there is one, names the archive. Further words are
  // ignored.
  win::WideCommandLineWords words(commandLine);
  wchar_t word[win::kMaxPathLength + 1];
  size_t length = 0;
  words.Next(word, win::kMaxPathLength + 1, &length);
  run.HasArgument = words.Next(word, win::kMaxPathLength + 1, &length);
  if (run.HasArgument && length > win::kMaxPathLength) {
    run.SystemError = ERROR_FILENAME_EXCED_RANGE;
    return kbp::Error::Io;
  }
  run.ArchivePath.Add(run.HasArgument ? word : self);
  return kbp::Error::None;
}

// Opens the archive and reads its index text. With no argument the stub reads its own file,
// where the archive may stand behind the stub (stub length last); a named file is read as a
// plain archive.
kbp::Error ReadIndex(StubRun& run) {
  run.ArchiveFile = win::File::OpenRead(run.ArchivePath.c_str(), win::File::Share::All);
  if (!run.ArchiveFile.valid()) {
    run.SystemError = ::GetLastError();
    return kbp::Error::Io;
  }
  win::FileSource source(run.ArchiveFile);
  kbp::Layout layout = run.HasArgument ? kbp::Layout::Plain : kbp::Layout::SelfExtractor;
  kbp::Error e = kbp::LocateIndex(source, layout, &run.Where);
  if (e == kbp::Error::None) e = kbp::ReadIndexText(source, run.Where, &run.IndexText);
  if (e == kbp::Error::Io) run.SystemError = ::GetLastError();
  if (e == kbp::Error::None &&
      run.Extensions.Read(source, run.Where, kbp::CountIndexLines(run.IndexText)) ==
          kbp::ExtensionState::Damaged)
    NoteFailedEntry(run, "the extension block is damaged",
                    "dates, attributes and real names are not restored", 0);
  return e;
}

kbp::Error ExtractAll(StubRun& run, const wchar_t* commandLine) {
  if (kbp::Error e = StartUp(run, commandLine); e != kbp::Error::None) return e;
  if (kbp::Error e = ReadIndex(run); e != kbp::Error::None) return e;
  // One pass, in index order; each file is read, inflated and saved before the next line.
  kbp::LineReader lines(run.IndexText);
  kbp::Span line;
  while (lines.Next(&line)) {
    ++run.CurrentLine;
    run.CurrentPath.Clear();
    if (kbp::Error e = ExtractEntry(run, line); e != kbp::Error::None) return e;
  }
  StampFolders(run);
  return kbp::Error::None;
}

}  // namespace

int RunStub(const wchar_t* commandLine) {
  StubRun run;
  if (kbp::Error e = ExtractAll(run, commandLine); e != kbp::Error::None) {
    ShowErrorReport(run, e);
    return 1;
  }
  if (run.FailedCount > 0) {
    ShowIncompleteReport(run);
    return 1;
  }
  return 0;
}

}  // namespace stub

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return stub::RunStub(::GetCommandLineW());
}
