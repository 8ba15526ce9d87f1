// One run of the stub in a folder of its own:
//   <temp>\kbp-stub-N\out\   the stub's folder, where it extracts (start.exe, setup.exe)
//   <temp>\kbp-stub-N\in\    the archives named on its command line; also its working folder
// so that output that went anywhere but out\ shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestFiles.h"

namespace kbptest {

// The test build's stub.
std::string StubPath();
std::string StubBytes();

class StubSandbox {
 public:
  // outName is the name of the stub's folder (Korean names welcome).
  explicit StubSandbox(const std::string& outName = "out");

  const std::string& root() const { return temp_.path(); }
  const std::string& outDir() const { return outDir_; }
  const std::string& inDir() const { return inDir_; }

  // "start.exe <in>\name [extra]": the plain layout, named on the command line.
  ChildResult RunPlain(const std::string& archive, const std::string& name = "test.kbp",
                       const std::string& extra = "");
  // out\setup.exe, made of the stub, the archive and the stub length, run without arguments.
  ChildResult RunSelfExtractor(const std::string& archive);
  // out\setup.exe with exactly these bytes, run without arguments.
  ChildResult RunFile(const std::string& bytes);

  // What the run left in out\, apart from the stub and the self-extractor.
  std::vector<std::string> Extracted() const;
  std::string Out(const std::string& rel) const { return outDir_ + rel; }

 private:
  TempFolder temp_;
  std::string outDir_;
  std::string inDir_;
};

// A full pass: exit code 0 and no box.
::testing::AssertionResult Succeeded(const ChildResult& r);
// Exit code 1 after exactly one report titled "Application Error" whose text holds every one of
// `parts`.
::testing::AssertionResult Reported(const ChildResult& r, const std::vector<std::string>& parts);

}  // namespace kbptest
