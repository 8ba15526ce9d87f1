/*
 * Runs programs for the tests as child processes and handles the files and trees they work on. A
 * run sends the child's output to temporary files, waits for its exit and only then reads them
 * back, so a child that prints a lot never blocks on a full pipe. RunKbp and RunProgram do this in
 * one step through RunningKbp, whose destructor kills a child not yet waited for and removes the
 * files. Tree listing and removal share nftw, with file-level variables carrying the listing's
 * state.
 */
#include "KbpTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "archive/ByteBuffer.h"
#include "archive/ByteSource.h"
#include "archive/IndexReader.h"

extern char** environ;

namespace kbptest {

namespace {

// A file that cannot be opened reads as empty text here, whereas ReadFile tells the two apart.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

pid_t SpawnProgram(std::vector<std::string> all, const std::string& cwd, const std::string& outPath,
                   const std::string& errPath, int outFd, int closeFd) {
  std::vector<char*> argv;
  // These pointers go into the strings of `all`, which is taken by value and must stay unchanged
  // until the spawn call.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // The child performs the actions in the order added. Closing comes after the dup2, so descriptor
  // 1 is already in place, and the folder changes last, so relative output paths are taken from
  // the parent's folder.
  if (closeFd >= 0) posix_spawn_file_actions_addclose(&actions, closeFd);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  // posix_spawn does not search PATH, so all[0] must be a path.
  int rc = posix_spawn(&pid, all[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + all[0]);
  return pid;
}

namespace {

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  // A child killed by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string TempName(const char* what) {
  char name[] = "/tmp/kbp-test-XXXXXX";
  int fd = ::mkstemp(name);
  ::close(fd);
  // The file mkstemp made stays under the name without the suffix and keeps that name reserved;
  // the RunningKbp destructor removes both.
  return std::string(name) + what;
}

}  // namespace

std::string KbpProgram() {
  const char* program = std::getenv("KBP_PROGRAM");
  // A variable that is set but empty counts as unset.
  return program && *program ? program : KBP_BUILT_PROGRAM;
}

KbpResult RunKbp(const std::vector<std::string>& args, const std::string& cwd) {
  RunningKbp run(args, cwd);
  return run.Wait();
}

KbpResult RunProgram(const std::vector<std::string>& argv, const std::string& cwd) {
  RunningKbp run(argv, cwd, RunningKbp::kAnyProgram);
  return run.Wait();
}

RunningKbp::RunningKbp(const std::vector<std::string>& args, const std::string& cwd)
    : RunningKbp(
          [&] {
            std::vector<std::string> all{KbpProgram()};
            all.insert(all.end(), args.begin(), args.end());
            return all;
          }(),
          cwd, kAnyProgram) {}

RunningKbp::RunningKbp(const std::vector<std::string>& argv, const std::string& cwd, AnyProgram) {
  outPath_ = TempName(".out");
  errPath_ = TempName(".err");
  pid_ = SpawnProgram(argv, cwd, outPath_, errPath_);
}

RunningKbp::~RunningKbp() {
  // Wait sets pid_ to -1, so a child already reaped is not signalled again; its number may belong
  // to another process by then.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    WaitFor(pid_);
  }
  for (const std::string& p : {outPath_, errPath_}) {
    ::unlink(p.c_str());
    ::unlink(p.substr(0, p.size() - 4).c_str());
  }
}

// Only for use before Wait: afterwards pid_ is -1, which kill takes as every process it may
// signal.
void RunningKbp::Signal(int signal) { ::kill(pid_, signal); }

KbpResult RunningKbp::Wait() {
  KbpResult r;
  r.exitCode = WaitFor(pid_);
  pid_ = -1;
  r.out = Slurp(outPath_);
  r.err = Slurp(errPath_);
  return r;
}

Scratch::Scratch() {
  char name[] = "/tmp/kbp-scratch-XXXXXX";
  if (!::mkdtemp(name)) throw std::runtime_error("no scratch folder");
  path_ = name;
}

Scratch::~Scratch() { RemoveTree(path_); }

// Makes each leading folder in turn: "/tmp/a/b" gives "/tmp", "/tmp/a", "/tmp/a/b". Starting at 1
// skips the empty name before the first slash. Results are ignored because existing folders fail
// too.
void MakeFolders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0777);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The path must contain a slash, as everything before the last one is made as folders.
  MakeFolders(path.substr(0, path.find_last_of('/')));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

namespace {

// nftw hands its callback no user pointer, so ListTree leaves the root and the list here for
// Collect. Only one listing can run at a time, and walkList is valid only during it.
std::string walkRoot;
std::vector<std::string>* walkList;

int Collect(const char* path, const struct stat* st, int type, struct FTW*) {
  std::string p = path;
  if (p == walkRoot) return 0;
  // With root "/tmp/s", "/tmp/s/a/b.txt" becomes "a/b.txt"; a root given with a trailing slash
  // would lose a letter.
  p = p.substr(walkRoot.size() + 1);
  if (type == FTW_D || type == FTW_DNR)
    p += "/";
  else if (type == FTW_SL || type == FTW_SLN)
    p += "@";
  (void)st;
  walkList->push_back(p);
  return 0;
}

int Remove(const char* path, const struct stat*, int type, struct FTW*) {
  // FTW_DEPTH visits a folder after its contents, as FTW_DP, so rmdir finds it empty. Returning 0
  // lets the walk go on past an entry that could not be removed.
  if (type == FTW_DP)
    ::rmdir(path);
  else
    ::unlink(path);
  return 0;
}

}  // namespace

std::vector<std::string> ListTree(const std::string& root) {
  std::vector<std::string> list;
  walkRoot = root;
  walkList = &list;
  ::nftw(root.c_str(), Collect, 16, FTW_PHYS);
  // nftw follows the folder's own order, which varies, so tests can compare only a sorted list. A
  // missing root gives an empty one.
  std::sort(list.begin(), list.end());
  return list;
}

void RemoveTree(const std::string& path) {
  // A relative path would be taken from the current folder: a test that asks for one has lost
  // track of its scratch folder, so it stops rather than removes anything.
  if (path.size() < 2 || path[0] != '/' || path.find_first_not_of('/') == std::string::npos) {
    std::fprintf(stderr, "RemoveTree refused \"%s\": not an absolute path below the root\n",
                 path.c_str());
    std::abort();
  }
  ::nftw(path.c_str(), Remove, 16, FTW_PHYS | FTW_DEPTH | FTW_MOUNT);
}

std::vector<std::string> IndexLines(const std::string& archive) {
  // The file must exist, since the optional is used unchecked. The bytes are held here for as long
  // as the source reads from them.
  std::string bytes = *ReadFile(archive);
  kbp::MemorySource source(bytes.data(), bytes.size());
  kbp::IndexLocation where;
  kbp::ByteBuffer text;
  EXPECT_EQ(kbp::LocateIndex(source, kbp::Layout::Plain, &where), kbp::Error::None);
  EXPECT_EQ(kbp::ReadIndexText(source, where, &text), kbp::Error::None);
  std::vector<std::string> lines;
  kbp::LineReader reader(text);
  kbp::Span line;
  while (reader.Next(&line)) lines.emplace_back(line.data, line.size);
  return lines;
}

std::string Noise(size_t size, uint32_t seed) {
  std::string s(size, '\0');
  // The same seed gives the same bytes. The 1 keeps seed 0 from starting at zero, a state the
  // shifts would never leave. Seed 0 goes from 1 to 0x2001, 0x2041 and 0x40822041, so its first
  // byte is 0x40.
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

}  // namespace kbptest
