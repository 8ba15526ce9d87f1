/*
 * Runs the stub executable in a temporary folder and judges how the run ended. The constructor
 * puts a copy of the stub into the output folder; a test then runs it on a separate archive, or
 * runs a setup.exe built from the stub's bytes and an archive. Both ways start in the input
 * folder, while Extracted looks in the output folder, beside the executable. Succeeded and
 * Reported turn the ChildResult into an assertion that says what went wrong.
 */
#include "StubSandbox.h"

#include <windows.h>

#include <algorithm>

#include "ArchiveBuilder.h"

namespace kbptest {

std::string StubPath() { return WindowsPath(KBP_START_EXE); }

std::string StubBytes() {
  // Read once per process. A failed read gives an empty string, which is then kept for all later
  // calls.
  static const std::string bytes = ReadBytes(StubPath()).value_or(std::string());
  return bytes;
}

// Both folder paths are built from temp_, so temp_ has to be declared before them in the class.
StubSandbox::StubSandbox(const std::string& outName)
    : temp_("kbp-stub"), outDir_(temp_.path() + outName + "\\"), inDir_(temp_.path() + "in\\") {
  // A static initializer runs once per process, however many sandboxes are made; it covers both
  // executable names used here.
  static const bool quickBoxes = [] {
    SkipWindowManagerWaits("start.exe");
    SkipWindowManagerWaits("setup.exe");
    return true;
  }();
  (void)quickBoxes;
  MakeFolder(outDir_);
  MakeFolder(inDir_);
  if (!::CopyFileA(StubPath().c_str(), (outDir_ + "start.exe").c_str(), FALSE))
    ADD_FAILURE() << "cannot copy the stub " << StubPath();
}

ChildResult StubSandbox::RunPlain(const std::string& archive, const std::string& name,
                                  const std::string& extra) {
  EXPECT_TRUE(WriteBytes(inDir_ + name, archive));
  std::string cmd = Quoted(outDir_ + "start.exe") + " " + Quoted(inDir_ + name);
  // The extra text is appended unquoted, so it can hold several arguments, and the caller quotes
  // them where needed.
  if (!extra.empty()) cmd += " " + extra;
  return RunChild(cmd, inDir_);
}

ChildResult StubSandbox::RunSelfExtractor(const std::string& archive) {
  return RunFile(SelfExtractor(StubBytes(), archive));
}

ChildResult StubSandbox::RunFile(const std::string& bytes) {
  EXPECT_TRUE(WriteBytes(outDir_ + "setup.exe", bytes));
  return RunChild(Quoted(outDir_ + "setup.exe"), inDir_);
}

std::vector<std::string> StubSandbox::Extracted() const {
  std::vector<std::string> all = ListTree(outDir_);
  // Drops the executables the sandbox itself placed there. An extracted file listed under either
  // name would vanish too.
  all.erase(std::remove_if(all.begin(), all.end(),
                           [](const std::string& s) { return s == "start.exe" || s == "setup.exe"; }),
            all.end());
  return all;
}

::testing::AssertionResult Succeeded(const ChildResult& r) {
  // Start and hang are checked first, since the exit code means little without a finished run.
  if (!r.started)
    return ::testing::AssertionFailure() << "the stub did not start (error " << r.startError << ")";
  if (r.hung) return ::testing::AssertionFailure() << "the stub hung";
  if (!r.boxes.empty())
    return ::testing::AssertionFailure() << "unexpected box: " << r.boxes[0].text;
  if (r.exitCode != 0) return ::testing::AssertionFailure() << "exit code " << r.exitCode;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Reported(const ChildResult& r, const std::vector<std::string>& parts) {
  if (!r.started)
    return ::testing::AssertionFailure() << "the stub did not start (error " << r.startError << ")";
  if (r.hung) return ::testing::AssertionFailure() << "the stub hung";
  // Exactly one box is wanted, titled "Application Error", holding every given part, followed by
  // exit code 1.
  if (r.boxes.size() != 1)
    return ::testing::AssertionFailure() << r.boxes.size() << " boxes, exit code " << r.exitCode;
  const BoxSeen& box = r.boxes[0];
  if (box.title != "Application Error")
    return ::testing::AssertionFailure() << "box titled \"" << box.title << "\"";
  for (const std::string& part : parts)
    if (box.text.find(part) == std::string::npos)
      return ::testing::AssertionFailure() << "report without \"" << part << "\": " << box.text;
  if (r.exitCode != 1) return ::testing::AssertionFailure() << "exit code " << r.exitCode;
  return ::testing::AssertionSuccess() << box.text;
}

}  // namespace kbptest
