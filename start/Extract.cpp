// ExtractEntry and SaveEntry: one index line at a time.
#include "Stub.h"

#include "archive/EntryPath.h"
#include "archive/RealName.h"
#include "win32/FileStamp.h"
#include "win32/Paths.h"
#include "win32/SafeSave.h"
#include "win32/Text.h"

namespace stub {

namespace {

// The inflated bytes go to the safe save; a write that fails is remembered with its error.
class SaveSink : public kbp::ByteSink {
 public:
  explicit SaveSink(win::SafeFileWriter& out) : out_(out) {}
  bool Write(const void* data, size_t n) override {
    if (!out_.IsOpen()) return true;  // only checked: the entry is not being saved
    error_ = out_.Write(data, n);
    return error_ == 0;
  }
  DWORD error() const { return error_; }

 private:
  win::SafeFileWriter& out_;
  DWORD error_ = 0;
};

// The entry's path, decoded strictly from code page 949 and put behind the output folder, with
// '/' between components turned into '\'. False, with the reason noted, for a path that is
// refused.
// With `note` false nothing is noted (the second look at a folder line).
bool TargetPath(StubRun& run, kbp::Span path, const kbp::EntryExtras* extras, PathText* target,
                bool note = true) {
  wchar_t name[win::kMaxPathLength + 1];
  size_t n = 0;
  if (!win::FromCp949(path.data, path.size, name, win::kMaxPathLength, &n)) {
    // No character takes more UTF-16 units than bytes, so a short path failed on its bytes.
    if (note && path.size <= win::kMaxPathLength)
      NoteFailedEntry(run, "the path is refused", "not a code page 949 text", 0);
    else if (note)
      NoteFailedEntry(run, "the path is too long", nullptr, 0);
    return false;
  }
  if (kbp::PathProblem problem = kbp::CheckEntryPath(name, n);
      problem != kbp::PathProblem::None) {
    if (note) NoteFailedEntry(run, "the path is refused", kbp::DescribePathProblem(problem), 0);
    return false;
  }
  // The real name, where it is sound and Windows can hold its names; the index's name for each
  // one it cannot.
  if (extras && !extras->realName.empty()) {
    wchar_t scratch[2 * (win::kMaxPathLength + 1)];
    kbp::TakeWindowsRealName(extras->realName.data, extras->realName.size, name, &n,
                             win::kMaxPathLength, scratch);
  }
  for (size_t i = 0; i < n; ++i)
    if (name[i] == L'/') name[i] = L'\\';
  *target = run.OutputDir;
  target->Add(name, n);
  if (target->overflowed()) {
    NoteFailedEntry(run, "the path is too long", nullptr, 0);
    return false;
  }
  return true;
}

}  // namespace

void NoteFailedEntry(StubRun& run, const char* reason, const char* detail, DWORD systemError) {
  if (run.FailedCount++ > 0) return;
  run.FirstFailedLine = run.CurrentLine;
  run.FirstFailedPath = run.CurrentPath;
  run.FirstFailedReason.Add(reason);
  if (detail) run.FirstFailedReason.Add(": ").Add(detail);
  run.FirstFailedError = systemError;
}

// A line of kind "FILE" is a file entry; every other kind stands for a folder.
//   FILE|path|offset|size|stored|ratio       DIRECTORY|path|-|0|0|0
kbp::Error ExtractEntry(StubRun& run, kbp::Span line) {
  kbp::IndexEntry entry;
  if (kbp::Error e = kbp::ParseIndexLine(line, &entry); e != kbp::Error::None) {
    // The report names the line's path where it has one.
    kbp::IndexFields f = kbp::SplitIndexLine(line);
    if (f.count >= 2) run.CurrentPath.Add(f.field[1].data, f.field[1].size);
    return e;
  }
  run.CurrentPath.Add(entry.path.data, entry.path.size);

  // Nothing is read or created for a path that could leave the output folder or name a device.
  const kbp::EntryExtras* extras = run.Extensions.For(run.CurrentLine - 1);
  PathText target;
  if (!TargetPath(run, entry.path, extras, &target)) return kbp::Error::None;
  if (entry.kind == kbp::EntryKind::Folder) {
    if (!win::IsFolder(target.c_str()) && !win::ForceDirectories(target.c_str()))
      NoteFailedEntry(run, "the folder could not be created", nullptr, ::GetLastError());
    return kbp::Error::None;
  }
  return SaveEntry(run, entry, target, extras);
}

void StampFolders(StubRun& run) {
  kbp::LineReader lines(run.IndexText);
  kbp::Span line;
  for (size_t number = 0; lines.Next(&line); ++number) {
    const kbp::EntryExtras* extras = run.Extensions.For(number);
    kbp::IndexEntry entry;
    PathText target;
    if (!extras || kbp::ParseIndexLine(line, &entry) != kbp::Error::None ||
        entry.kind != kbp::EntryKind::Folder ||
        !TargetPath(run, entry.path, extras, &target, false) || !win::IsFolder(target.c_str()))
      continue;
    if (extras->hasTime) win::SetTime(target.c_str(), extras->time);
    if (extras->hasAttributes) win::SetKeptAttributes(target.c_str(), extras->attributes);
  }
}

kbp::Error SaveEntry(StubRun& run, const kbp::IndexEntry& entry, const PathText& target,
                     const kbp::EntryExtras* extras) {
  // An entry that cannot be saved is still inflated, into nothing: damaged data ends the run
  // whether or not the entry could be saved.
  win::SafeFileWriter out;
  PathText folder;
  folder.Add(target.c_str(), win::FolderPartLength(target.c_str()));
  if (!win::IsFolder(folder.c_str()) && !win::ForceDirectories(folder.c_str())) {
    NoteFailedEntry(run, "its folder could not be created", nullptr, ::GetLastError());
  } else if (DWORD error = out.Open(target.c_str())) {
    NoteFailedEntry(run, "the file could not be written", nullptr, error);
  }

  // The block is read and inflated in pieces, each piece written as it comes. An entry that
  // inflates to more or less than its index size is damaged: the writer abandons what it wrote
  // and the file that was there stays.
  SaveSink sink(out);
  win::FileSource source(run.ArchiveFile);
  kbp::Error e = kbp::InflateEntryTo(run.Inflater, source, run.Where, entry, sink);
  if (e == kbp::Error::Io && sink.error()) {
    NoteFailedEntry(run, "the file could not be written", nullptr, sink.error());
    return kbp::Error::None;
  }
  if (e == kbp::Error::Io) run.SystemError = ::GetLastError();
  if (e != kbp::Error::None) return e;
  if (out.IsOpen()) {
    // The time once the bytes are whole, the attributes (read-only last of all) once the file
    // has its name.
    if (extras && extras->hasTime) out.SetTime(extras->time);
    if (extras && extras->hasAttributes) out.SetAttributesAtCommit(extras->attributes);
    if (DWORD error = out.Commit())
      NoteFailedEntry(run, "the file could not be written", nullptr, error);
  }
  return kbp::Error::None;
}

}  // namespace stub
