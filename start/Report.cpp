// The stub's error report: the one thing a user of a self-extractor can see. A modal box titled
// "Application Error" whose text names the kind of error, its message and where it happened.
#include <windows.h>

#include "Stub.h"

namespace stub {

namespace {

using ReportText = FixedText<2048>;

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
    default: return "Error";
  }
}

void AddSystemError(ReportText& text, DWORD code) {
  text.Add("\r\nSystem error ").AddNumber(code);
  char message[256];
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, message, sizeof message, nullptr);
  while (n > 0 && (message[n - 1] == '\r' || message[n - 1] == '\n' || message[n - 1] == ' ')) --n;
  if (n > 0) text.Add(": ").Add(message, n);
}

void AddArchive(ReportText& text, const StubRun& run) {
  if (run.ArchivePath.size() > 0) text.Add("\r\nArchive: ").Add(run.ArchivePath.c_str());
}

void Show(const ReportText& text) {
  ::MessageBoxA(nullptr, text.c_str(), "Application Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace

void ShowErrorReport(const StubRun& run, kbp::Error error) {
  ReportText text;
  text.Add(KindOf(error)).Add(": ").Add(kbp::Describe(error)).Add(".");
  if (run.SystemError) AddSystemError(text, run.SystemError);
  if (run.CurrentLine > 0) {
    text.Add("\r\nIndex line ").AddNumber(run.CurrentLine);
    if (run.CurrentPath.size() > 0) text.Add(": \"").Add(run.CurrentPath.c_str()).Add("\"");
  } else if (run.CurrentPath.size() > 0) {
    text.Add("\r\nPath: \"").Add(run.CurrentPath.c_str()).Add("\"");
  }
  AddArchive(text, run);
  Show(text);
}

void ShowIncompleteReport(const StubRun& run) {
  ReportText text;
  text.Add("Extraction error: ").AddNumber(run.FailedCount);
  text.Add(run.FailedCount == 1 ? " entry was not extracted." : " entries were not extracted.");
  text.Add("\r\nFirst: index line ").AddNumber(run.FirstFailedLine);
  text.Add(", \"").Add(run.FirstFailedPath.c_str()).Add("\": ");
  text.Add(run.FirstFailedReason.c_str()).Add(".");
  AddArchive(text, run);
  Show(text);
}

}  // namespace stub
