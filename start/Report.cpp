// The stub's error report: the one thing a user of a self-extractor can see. A modal box titled
// "Application Error" whose text names the kind of error, its message and where it happened.
#include <windows.h>

#include "Stub.h"
#include "win32/Text.h"

namespace stub {

namespace {

using ReportText = FixedText<wchar_t, 4096>;

const char* KindOf(kbp::Error e) {
  switch (e) {
    case kbp::Error::Io: return "File error";
    case kbp::Error::OutOfRange: return "Range error";
    case kbp::Error::Damaged: return "Data error";
    case kbp::Error::Truncated: return "Truncated data";
    case kbp::Error::NoMemory: return "Out of memory";
    case kbp::Error::RefusedPath: return "Refused path";
    case kbp::Error::BadNumber: return "Number error";
    case kbp::Error::MissingField: return "Index error";
    case kbp::Error::ExtraField: return "Index error";
    default: return "Error";
  }
}

// An entry path as the index has it: decoded where it is code page 949, else its ASCII bytes
// with '?' for the others.
void AddEntryPath(ReportText& text, const EntryPathText& path) {
  wchar_t wide[EntryPathText::capacity() + 1];
  size_t n = 0;
  if (win::FromCp949(path.c_str(), path.size(), wide, EntryPathText::capacity(), &n)) {
    text.Add(wide, n);
    return;
  }
  for (size_t i = 0; i < path.size(); ++i) {
    wchar_t c = static_cast<unsigned char>(path.c_str()[i]) < 0x80 ? path.c_str()[i] : L'?';
    text.Add(&c, 1);
  }
}

// ": " and the system's text for the error code, when it has one.
void AddSystemMessage(ReportText& text, DWORD code) {
  wchar_t message[256];
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, message, sizeof message / sizeof message[0], nullptr);
  while (n > 0 && (message[n - 1] == L'\r' || message[n - 1] == L'\n' || message[n - 1] == L' '))
    --n;
  if (n > 0) text.Add(": ").Add(message, n);
}

void AddSystemError(ReportText& text, DWORD code) {
  text.Add("\r\nSystem error ").AddNumber(code);
  AddSystemMessage(text, code);
}

void AddArchive(ReportText& text, const StubRun& run) {
  if (run.ArchivePath.size() > 0) text.Add("\r\nArchive: ").Add(run.ArchivePath.c_str());
}

void Show(const ReportText& text) {
  ::MessageBoxW(nullptr, text.c_str(), L"Application Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace

void ShowErrorReport(const StubRun& run, kbp::Error error) {
  ReportText text;
  text.Add(KindOf(error)).Add(": ").Add(kbp::Describe(error)).Add(".");
  if (run.SystemError) AddSystemError(text, run.SystemError);
  if (run.CurrentLine > 0) {
    text.Add("\r\nIndex line ").AddNumber(run.CurrentLine);
    if (run.CurrentPath.size() > 0) {
      text.Add(": \"");
      AddEntryPath(text, run.CurrentPath);
      text.Add("\"");
    }
  }
  AddArchive(text, run);
  Show(text);
}

void ShowIncompleteReport(const StubRun& run) {
  ReportText text;
  text.Add("Extraction error: ").AddNumber(run.FailedCount);
  text.Add(run.FailedCount == 1 ? " entry was not extracted." : " entries were not extracted.");
  text.Add("\r\nFirst: index line ").AddNumber(run.FirstFailedLine).Add(", \"");
  AddEntryPath(text, run.FirstFailedPath);
  text.Add("\": ").Add(run.FirstFailedReason.c_str());
  // The system's reason is the one the user can act on (a file in use, a full disk).
  if (run.FirstFailedError) {
    text.Add(" (system error ").AddNumber(run.FirstFailedError);
    AddSystemMessage(text, run.FirstFailedError);
    text.Add(")");
  }
  text.Add(".");
  AddArchive(text, run);
  Show(text);
}

}  // namespace stub
