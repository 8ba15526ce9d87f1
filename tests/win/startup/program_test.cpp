// The archiver program itself, started with the command lines the shell verbs give it: a copy of
// the test build's archiver.exe runs in a folder of its own with a start.dat beside it, and the
// driver answers its boxes as the user would.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "PipelineTestSupport.h"
#include "ProgramDriver.h"
#include "StartupTestSupport.h"
#include "ArchiveBuilder.h"
#include "MixedData.h"
#include "win32/File.h"

namespace test {
namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SkipWindowManagerWaits("archiver.exe");
    tree = std::make_unique<TempTree>();
    exe = tree->Folder("prog") + "\\archiver.exe";
    ASSERT_TRUE(::CopyFileA(WindowsPathOf(KBP_ARCHIVER_EXE).c_str(), exe.c_str(), FALSE))
        << KBP_ARCHIVER_EXE;
    explorersBefore = ProcessesNamed("explorer.exe");
  }
  void TearDown() override {
    EndExplorersStartedBy(lastRun.processId);
    tree.reset();
  }

  // The shipped stub when the build made one, else stand-in bytes: the archiver copies it
  // without looking inside.
  std::string InstallStub() {
    std::string stub = ReadFileBytes(WindowsPathOf(KBP_DIST_DIR "/start.dat"));
    if (stub == "<missing>") stub = "MZ-stand-in-stub-" + NoiseBytes(4000, 31);
    tree->File("prog\\start.dat", stub);
    return stub;
  }

  ProgramRun Run(const std::vector<std::string>& args, int closeAfterBoxes = -1) {
    std::string commandLine = Quoted(exe);
    for (const std::string& a : args) commandLine += " " + Quoted(a);
    lastRun = RunProgram(commandLine, tree->root(), closeAfterBoxes);
    return lastRun;
  }

  // Explorer processes that the program started (new since SetUp, with the program as parent);
  // ends them and returns how many there were.
  int EndExplorersStartedBy(DWORD programId) {
    int ended = 0;
    if (programId == 0) return ended;
    for (const ProcessEntry& p : ProcessesNamed("explorer.exe")) {
      bool old = false;
      for (const ProcessEntry& b : explorersBefore) old = old || b.id == p.id;
      if (old || p.parentId != programId) continue;
      if (HANDLE h = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, p.id)) {
        ::TerminateProcess(h, 0);
        ::WaitForSingleObject(h, 10000);
        ::CloseHandle(h);
      }
      ++ended;
    }
    return ended;
  }

  static std::vector<std::string> Texts(const ProgramRun& run) {
    std::vector<std::string> texts;
    for (const BoxSeen& b : run.boxes) texts.push_back(b.text);
    return texts;
  }

  std::unique_ptr<TempTree> tree;
  std::string exe;
  std::vector<ProcessEntry> explorersBefore;
  ProgramRun lastRun;
};

TEST_F(ProgramTest, CompressSwitchOnAFolderWritesTheArchiveReportsStartsExplorerAndEnds) {
  InstallStub();
  const std::string a = TextBytes(200000, 41);
  tree->File("work\\photos\\a.txt", a);
  tree->File("work\\photos\\inner\\b.bin", "bee");

  ProgramRun run = Run({"/c", tree->Path("work\\photos")});

  ASSERT_TRUE(run.started);
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(Texts(run), std::vector<std::string>{kBytesCompressDone});
  if (!run.boxes.empty()) {
    EXPECT_EQ(run.boxes[0].title, "archiver");
  }
  ReadArchive read = ReadArchiveFile(tree->Path("work\\photos.kbp"));
  ASSERT_TRUE(read.ok) << read.problem;
  std::vector<std::string> paths;
  for (const ReadEntry& e : read.entries) paths.push_back(e.path);
  ASSERT_EQ(paths, (std::vector<std::string>{"photos\\a.txt", "photos\\inner",
                                             "photos\\inner\\b.bin"}));
  EXPECT_EQ(read.entries[0].content, a);
  EXPECT_EQ(read.entries[2].content, "bee");
  EXPECT_GE(EndExplorersStartedBy(run.processId), 1) << "Explorer was not started";
}

// A large file (deflated in pieces that the workers share: several pieces and a tail) through
// the program's compression run, and back through its extraction and through the stub.
TEST_F(ProgramTest, ALargeFileComesBackWholeThroughTheArchiverAndTheStub) {
  const std::string stub = InstallStub();
  kbptest::Random random{101};
  const std::string large = kbptest::Mixed((17u << 20) + 4321, random);
  tree->File("work\\big\\large.dat", large);
  tree->File("work\\big\\note.txt", "beside the large file");

  ProgramRun run = Run({"/c", tree->Path("work\\big")});
  ASSERT_TRUE(run.started);
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(Texts(run), std::vector<std::string>{kBytesCompressDone});
  EndExplorersStartedBy(run.processId);
  const std::string archive = ReadFileBytes(tree->Path("work\\big.kbp"));
  ReadArchive read = ReadArchiveFile(tree->Path("work\\big.kbp"));
  ASSERT_TRUE(read.ok) << read.problem;
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].path, "big\\large.dat");

  // The archiver extracts beside the archive.
  tree->File("back\\big.kbp", archive);
  run = Run({"/d", tree->Path("back\\big.kbp")});
  ASSERT_TRUE(run.started);
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(Texts(run), std::vector<std::string>{kBytesExtractDone});
  EndExplorersStartedBy(run.processId);
  EXPECT_TRUE(ReadFileBytes(tree->Path("back\\big\\large.dat")) == large);
  EXPECT_EQ(ReadFileBytes(tree->Path("back\\big\\note.txt")), "beside the large file");

  // The stub extracts into its own folder.
  if (stub.rfind("MZ-stand-in-stub-", 0) == 0) GTEST_SKIP() << "the build made no start.dat";
  tree->File("stub\\start.exe", stub);
  SkipWindowManagerWaits("start.exe");
  kbptest::ChildResult extracted = kbptest::RunChild(
      Quoted(tree->Path("stub\\start.exe")) + " " + Quoted(tree->Path("work\\big.kbp")),
      tree->root());
  ASSERT_TRUE(extracted.started);
  EXPECT_FALSE(extracted.hung);
  EXPECT_EQ(extracted.exitCode, 0u);
  EXPECT_TRUE(extracted.boxes.empty());
  EXPECT_TRUE(ReadFileBytes(tree->Path("stub\\big\\large.dat")) == large);
  EXPECT_EQ(ReadFileBytes(tree->Path("stub\\big\\note.txt")), "beside the large file");
}

TEST_F(ProgramTest, SelfExtractorSwitchWritesTheProgramReportsAndEnds) {
  const std::string stub = InstallStub();
  const std::string body = NoiseBytes(90000, 42);
  const std::string archive = tree->File("out\\x.kbp", body);
  tree->File("out\\x.exe", std::string(300000, 'z'));  // an older one, replaced

  ProgramRun run = Run({"/e", archive});

  ASSERT_TRUE(run.started);
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_FALSE(run.mainWindowClosed);
  EXPECT_EQ(Texts(run), std::vector<std::string>{kBytesSelfExtractorDone});
  EXPECT_TRUE(ReadFileBytes(tree->Path("out\\x.exe")) == SelfExtractorOf(stub, body))
      << "not the self-extractor layout";
  EXPECT_EQ(ReadFileBytes(archive), body);
  EXPECT_EQ(EndExplorersStartedBy(run.processId), 0);
}

TEST_F(ProgramTest, SelfExtractorWithoutStubReportsAndTheWindowStaysOpen) {
  const std::string archive = tree->File("out\\x.kbp", "archive bytes");

  // The driver closes the main window once the error box has been answered.
  ProgramRun run = Run({"/e", archive}, 1);

  ASSERT_TRUE(run.started);
  EXPECT_FALSE(run.hung);
  EXPECT_TRUE(run.mainWindowClosed) << "the main window did not open";
  EXPECT_EQ(run.exitCode, 0u);
  ASSERT_EQ(run.boxes.size(), 1u);
  const std::string head = "Cannot open file \"" + tree->Path("prog\\start.dat") + "\". ";
  EXPECT_EQ(run.boxes[0].text.substr(0, head.size()), head);
  EXPECT_FALSE(Exists(tree->Path("out\\x.exe")));
}

// Killed (as by Task Manager or a crash) while it writes a big file: the entry being extracted
// and the self-extractor being written exist only as their ".part" files, never cut off under
// their names; a file that was there keeps its content.
TEST_F(ProgramTest, AKillLeavesNoCutOffFileUnderItsName) {
  InstallStub();
  // Big enough that even on a busy machine the driver sees the write half-way.
  const uint64_t big = uint64_t(1) << 30;
  kbptest::ArchiveBuilder a;
  const std::string block = kbptest::DeflateRepeated(big, 'k');
  const int64_t at = a.AppendRaw(block);
  a.Line("FILE|big.bin|" + std::to_string(at) + "|" + std::to_string(big) + "|" +
         std::to_string(block.size()) + "|99.9");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string target;       // the file being written, relative to the tree
    std::string oldContent;   // what was there before ("" for nothing)
  };
  const std::string padding = NoiseBytes(1 << 20, 7);
  std::string bigArchive = a.Build();
  while (bigArchive.size() < big) bigArchive += padding;  // only copied by /e, never read
  const Case cases[] = {
      {"/d, a new file", {"/d", tree->File("new\\x.kbp", a.Build())}, "new\\big.bin", ""},
      {"/d, over a file", {"/d", tree->File("old\\x.kbp", a.Build())}, "old\\big.bin",
       "old content"},
      {"/e", {"/e", tree->File("sfx\\x.kbp", bigArchive)}, "sfx\\x.exe", "older"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.oldContent.empty()) tree->File(c.target, c.oldContent);
    const std::string target = tree->Path(c.target);
    std::wstring commandLine = Wide(Quoted(exe));
    for (const std::string& arg : c.args) commandLine += L" " + Wide(Quoted(arg));
    const std::string part = target + ".part";
    lastRun = kbptest::RunChildKilledWhen(commandLine, Wide(tree->root()), [&] {
      WIN32_FILE_ATTRIBUTE_DATA d;
      if (!::GetFileAttributesExA(part.c_str(), GetFileExInfoStandard, &d)) return false;
      uint64_t n = static_cast<uint64_t>(d.nFileSizeHigh) << 32 | d.nFileSizeLow;
      return n > 0 && n < big / 2;
    });
    ASSERT_TRUE(lastRun.started);
    ASSERT_TRUE(lastRun.killed) << "the program ended before its write was seen half-way";
    if (c.oldContent.empty())
      EXPECT_FALSE(Exists(target));
    else
      EXPECT_EQ(ReadFileBytes(target), c.oldContent);
    EXPECT_TRUE(Exists(part));
  }
}

// Names that code page 949 cannot hold, from outside: a program folder with an emoji, and an
// archive named relatively on the wide command line in a folder with a won sign. The archive is
// extracted beside itself, and the file type is registered with a command that names the
// program (by its short name, which code page 949 can hold).
TEST_F(ProgramTest, WideNamesOnTheCommandLineAndInTheProgramFolder) {
  const std::wstring root = Wide(tree->root());
  const std::wstring progFolder = root + L"\\prog \xD83D\xDE00";
  const std::wstring program = progFolder + L"\\archiver.exe";
  ASSERT_TRUE(::CreateDirectoryW(progFolder.c_str(), nullptr));
  ASSERT_TRUE(::CopyFileW(Wide(exe).c_str(), program.c_str(), FALSE));
  const std::wstring data = root + L"\\data \x20A9";
  ASSERT_TRUE(::CreateDirectoryW(data.c_str(), nullptr));
  const std::string bytes = ArchiveOf({{"a.txt", "beside"}});
  {
    HANDLE h = ::CreateFileW((data + L"\\arc \xD83D\xDE00.kbp").c_str(), GENERIC_WRITE, 0,
                             nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(h);
  }

  lastRun = kbptest::RunChild(L"\"" + program + L"\" /d \"arc \xD83D\xDE00.kbp\"", data);
  ASSERT_TRUE(lastRun.started) << lastRun.startError;
  EXPECT_FALSE(lastRun.hung);
  EXPECT_EQ(Texts(lastRun), std::vector<std::string>{kBytesExtractDone});
  win::File extracted = win::File::OpenRead((data + L"\\a.txt").c_str());
  ASSERT_TRUE(extracted.valid());
  EXPECT_EQ(extracted.Size(), 6);

  wchar_t command[2048] = {};
  DWORD size = sizeof command;
  ASSERT_EQ(::RegGetValueW(HKEY_CLASSES_ROOT, L"KBPProgram\\Shell\\Open\\Command", nullptr,
                           RRF_RT_REG_SZ, nullptr, command, &size),
            ERROR_SUCCESS);
  std::wstring registered = command;
  ASSERT_EQ(registered.rfind(L"\"", 0), 0u);
  registered = registered.substr(1, registered.find(L'"', 1) - 1);
  wchar_t longForm[2048] = {};
  ASSERT_NE(::GetLongPathNameW(registered.c_str(), longForm, 2048), 0u) << Narrow(registered);
  EXPECT_EQ(_wcsicmp(longForm, program.c_str()), 0);
}

}  // namespace
}  // namespace test
