// What the tests of kbp share: running the program as a user does, a scratch folder, and files
// and trees on disk.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kbptest {

// The program under test: $KBP_PROGRAM, or the one built beside the tests.
std::string KbpProgram();

// Starts `all` (the program, then its arguments) in `cwd` with standard input /dev/null, standard
// output into `outPath` (or onto the descriptor `outFd` when it is one, `closeFd` closed in the
// child) and standard error into `errPath`; throws when it cannot be started.
pid_t SpawnProgram(std::vector<std::string> all, const std::string& cwd,
                   const std::string& outPath, const std::string& errPath, int outFd = -1,
                   int closeFd = -1);

struct KbpResult {
  int exitCode = -1;  // the exit status; 128 + n when ended by signal n
  std::string out, err;
};

// Runs kbp with the arguments in `cwd`, stdin closed, stdout and stderr captured.
KbpResult RunKbp(const std::vector<std::string>& args, const std::string& cwd = ".");

// Runs any program (argv[0] a path), the same way.
KbpResult RunProgram(const std::vector<std::string>& argv, const std::string& cwd);

// A started kbp that the test can signal.
class RunningKbp {
 public:
  enum AnyProgram { kAnyProgram };
  RunningKbp(const std::vector<std::string>& args, const std::string& cwd);
  // argv[0] is the program.
  RunningKbp(const std::vector<std::string>& argv, const std::string& cwd, AnyProgram);
  ~RunningKbp();
  RunningKbp(const RunningKbp&) = delete;
  RunningKbp& operator=(const RunningKbp&) = delete;
  void Signal(int signal);
  KbpResult Wait();

 private:
  pid_t pid_ = -1;
  std::string outPath_, errPath_;
};

// A folder of its own for one test, removed with everything in it.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// Writes a file, making its folders.
void WriteFile(const std::string& path, const std::string& bytes);
void MakeFolders(const std::string& path);
std::optional<std::string> ReadFile(const std::string& path);
bool Exists(const std::string& path);  // links are not followed
// Everything below `root`, sorted: files as "a/b.txt", folders as "a/", links as "l@".
std::vector<std::string> ListTree(const std::string& root);
// Removes a tree (links are removed, never followed; other file systems mounted below it are
// left alone). Only an absolute path other than the root is taken; anything else stops the
// program.
void RemoveTree(const std::string& path);
// The index lines of a plain archive file, read with the core's reader (a failure is a test
// failure).
std::vector<std::string> IndexLines(const std::string& archive);
// Bytes that do not compress.
std::string Noise(size_t size, uint32_t seed);

}  // namespace kbptest
