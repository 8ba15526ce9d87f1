// ExtractEntry and InflateEntry: one index line at a time.
#include "Stub.h"

#include "archive/EntryCodec.h"
#include "archive/EntryPath.h"
#include "win32/Paths.h"

namespace stub {

namespace {

void SetCurrentPath(StubRun& run, kbp::Span path) {
  run.CurrentPath.Clear();
  run.CurrentPath.Add(path.data, path.size);
}

}  // namespace

void NoteFailedEntry(StubRun& run, const char* reason, const char* detail, DWORD systemError) {
  if (run.FailedCount++ > 0) return;
  run.FirstFailedLine = run.CurrentLine;
  run.FirstFailedPath = run.CurrentPath;
  run.FirstFailedReason.Add(reason);
  if (detail) run.FirstFailedReason.Add(": ").Add(detail);
  if (systemError) {
    run.FirstFailedReason.Add(" (system error ").AddNumber(systemError).Add(")");
  }
}

// A line of kind "FILE" is a file entry; every other kind stands for a folder.
//   FILE|path|offset|size|stored|ratio       DIRECTORY|path|-|0|0|0
kbp::Error ExtractEntry(StubRun& run, kbp::Span line) {
  kbp::IndexFields f = kbp::SplitIndexLine(line);
  if (f.count < 2) return kbp::Error::MissingField;
  kbp::Span path = f.field[1];
  SetCurrentPath(run, path);
  bool isFile = f.field[0].Equals("FILE");
  if (isFile && f.count < 5) return kbp::Error::MissingField;

  // Nothing is created for a path that could leave the output folder or name a device.
  if (kbp::PathProblem problem = kbp::CheckEntryPath(path); problem != kbp::PathProblem::None) {
    NoteFailedEntry(run, "the path is refused", kbp::DescribePathProblem(problem), 0);
    return kbp::Error::None;
  }
  PathText target = run.OutputDir;
  target.Add(path.data, path.size);
  if (target.overflowed()) {
    NoteFailedEntry(run, "the path is too long", nullptr, 0);
    return kbp::Error::None;
  }

  if (!isFile) {
    if (!win::IsFolder(target.c_str()) && !win::ForceDirectories(target.c_str()))
      NoteFailedEntry(run, "the folder could not be created", nullptr, ::GetLastError());
    return kbp::Error::None;
  }

  int64_t offset = 0, stored = 0, size = 0;
  if (kbp::Error e = kbp::ParseDecimal64(f.field[2], &offset); e != kbp::Error::None) return e;
  if (kbp::Error e = kbp::ParseDecimal64(f.field[4], &stored); e != kbp::Error::None) return e;
  // The uncompressed size only sizes the first allocation; a bad one is no error.
  if (kbp::ParseDecimal64(f.field[3], &size) != kbp::Error::None) size = 0;

  win::FileSource source(run.ArchiveFile);
  kbp::Error e = kbp::ReadEntryBlock(source, run.Where, offset, stored, &run.BlockStream);
  if (e == kbp::Error::Io) run.SystemError = ::GetLastError();
  if (e != kbp::Error::None) return e;
  return InflateEntry(run, target, size);
}

kbp::Error InflateEntry(StubRun& run, const PathText& target, int64_t sizeHint) {
  kbp::ByteBuffer OutStream;
  kbp::Error e = kbp::InflateEntry(run.BlockStream.data(), run.BlockStream.size(), sizeHint,
                                   &OutStream);
  run.BlockStream.Release();
  // A block that zlib rejects, or whose stream ends before the block does, ends the run.
  if (e != kbp::Error::None) return e;

  // The saving step: its failure skips this entry, and the run goes on.
  PathText folder;
  folder.Add(target.c_str(), win::FolderPartLength(target.c_str()));
  if (!win::IsFolder(folder.c_str()) && !win::ForceDirectories(folder.c_str())) {
    NoteFailedEntry(run, "its folder could not be created", nullptr, ::GetLastError());
    return kbp::Error::None;
  }
  if (DWORD error = win::SaveFileReplacing(target.c_str(), OutStream.data(), OutStream.size()))
    NoteFailedEntry(run, "the file could not be written", nullptr, error);
  return kbp::Error::None;
}

}  // namespace stub
