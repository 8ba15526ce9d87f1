// The start-up sequence on the hidden real form, driven by argument lists: registration, the
// frame, the page and each command-line action, with what the user is shown.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archiver/text/Messages.h"
#include "PipelineTestSupport.h"
#include "StartupTestSupport.h"
#include "TestFiles.h"

namespace test {
namespace {

using Args = std::vector<std::string>;

// Takes a pending quit request of this thread; true when there was one.
bool TakeQuitRequest() {
  MSG msg;
  return ::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

bool QuitRequestPending() {
  MSG msg;
  return ::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

class StartupTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    TakeQuitRequest();
  }
  void TearDown() override {
    TakeQuitRequest();
    FormTest::TearDown();
  }
  LONG_PTR Style() { return ::GetWindowLongPtrA(form->hwnd(), GWL_STYLE); }
  std::string Stub() {
    std::string stub = "MZ-stub-" + NoiseBytes(5000, 11);
    tree->File("program\\start.dat", stub);
    return stub;
  }
  // The rows' captions in list order.
  std::vector<std::string> Captions() {
    std::vector<std::string> r;
    for (size_t i = 0; i < form->entryList.Count(); ++i) r.push_back(Caption(i));
    return r;
  }
  // The registration happened as every start makes it.
  void ExpectRegistered(const RecordingRegistry& registry) {
    const std::string exe = OwnExecutablePath();
    EXPECT_EQ(registry.Data(".kbp", ""), std::string("KBPProgram", 11));
    EXPECT_EQ(registry.Data("KBPProgram", ""), std::string(kBytesTypeDescription) + '\0');
    EXPECT_EQ(registry.Data("KBPProgram\\DefaultIcon", ""), exe + ",0" + '\0');
    EXPECT_EQ(registry.Data("KBPProgram\\Shell\\Open\\Command", ""),
              "\"" + exe + "\" \"/d\" \"%1\"" + '\0');
    EXPECT_EQ(registry.notifications, 0);
  }

  RecordingRegistry registry;
};

TEST_F(StartupTest, NoArgumentsRegistersAndPreparesTheFrameOnly) {
  ASSERT_EQ(form->FrameWidth(), 0);
  ASSERT_EQ(form->FrameHeight(), 0);
  // The borderless form draws its own frame and has no border bit; give it the bit and a
  // neighbour so that the test sees exactly which one start-up clears.
  ::SetWindowLongPtrA(form->hwnd(), GWL_STYLE, Style() | WS_BORDER | WS_DLGFRAME);
  ASSERT_NE(Style() & WS_BORDER, 0);
  form->ShowPage(1);

  form->Startup(Wide(Args{}), registry);

  ExpectRegistered(registry);
  EXPECT_EQ(form->FrameHeight(), ::GetSystemMetrics(SM_CYFRAME));
  EXPECT_EQ(form->FrameWidth(), ::GetSystemMetrics(SM_CXFRAME));
  EXPECT_NE(form->FrameWidth(), 0);
  EXPECT_EQ(Style() & WS_BORDER, 0);
  EXPECT_NE(Style() & WS_DLGFRAME, 0) << "only the border bit goes";
  EXPECT_EQ(form->ActivePage(), 0);
  EXPECT_EQ(form->entryList.Count(), 0u);
  EXPECT_EQ(Narrow(form->ArchiveName()), "");
  EXPECT_TRUE(seam.shown.empty());
  EXPECT_FALSE(form->Running());
  EXPECT_FALSE(TakeQuitRequest());
  EXPECT_FALSE(::IsWindowVisible(form->hwnd()));
}

// "/c" on a folder and on a file: the archive is the path with ".kbp" appended, the path is
// listed as a drop lists it, and the compression starts without asking for a name. Its worker
// reports only once messages are handled.
TEST_F(StartupTest, CompressSwitchCompressesTheFolderOrFileIntoPathDotKbp) {
  const std::string a = TextBytes(150000, 5), b = NoiseBytes(20000, 6);
  tree->File("src\\a.txt", a);
  tree->File("src\\sub\\b.bin", b);
  const std::string single = tree->File("single.txt", "just one file");
  struct Case {
    std::string path;
    std::vector<std::string> captions;
    std::vector<std::string> contents;  // of the FILE entries, in order
  } cases[] = {
      {tree->Path("src"), {"src\\a.txt", "src\\sub", "src\\sub\\b.bin"}, {a, b}},
      {single, {"single.txt"}, {"just one file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    form = std::make_unique<archiver::MainWindow>(seam, false);
    seam.shown.clear();
    seam.explorerStarts.clear();
    seam.closeRequests = 0;

    // A third argument is ignored.
    form->Startup(Wide(Args{"/c", c.path, "ignored"}), registry);

    const std::string archive = c.path + ".kbp";
    EXPECT_EQ(Narrow(form->ArchiveName()), archive);
    EXPECT_EQ(Captions(), c.captions);
    EXPECT_EQ(form->ActivePage(), 0);
    EXPECT_EQ(seam.saveAsked, 0);
    EXPECT_TRUE(form->Running());
    EXPECT_TRUE(seam.shown.empty()) << "a worker reported before the message loop ran";

    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(seam.Errors().empty()) << seam.Errors()[0];
    EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesCompressDone});
    EXPECT_EQ(seam.closeRequests, 1);
    EXPECT_EQ(seam.explorerStarts.size(), 1u);
    ReadArchive read = ReadArchiveFile(archive);
    ASSERT_TRUE(read.ok) << read.problem;
    std::vector<std::string> paths, contents;
    for (const ReadEntry& e : read.entries) {
      paths.push_back(e.path);
      if (e.kind == "FILE") contents.push_back(e.content);
    }
    EXPECT_EQ(paths, c.captions);
    EXPECT_EQ(contents, c.contents);
    EXPECT_FALSE(TakeQuitRequest());
  }
}

// "/e" writes the self-extractor beside the archive (the last four characters of the name
// replaced by ".exe", whatever they were), keeps the archive, replaces an older output, shows
// its message and only then asks the message loop to end.
TEST_F(StartupTest, SelfExtractorSwitchWritesTheProgramShowsTheMessageAndQuits) {
  const std::string stub = Stub();
  struct Case {
    std::string input, output;
  } cases[] = {
      {"x.kbp", "x.exe"},
      {"notes.text", "notes..exe"},  // any file is copied; four characters go, whatever they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    form = std::make_unique<archiver::MainWindow>(seam, false);
    seam.shown.clear();
    const std::string body = NoiseBytes(70000, 12) + c.input;
    const std::string input = tree->File(c.input, body);
    const std::string output = tree->File(c.output, std::string(200000, 'o'));  // replaced
    bool quitBeforeMessage = true;
    seam.onShow = [&](const Shown&) { quitBeforeMessage = QuitRequestPending(); };

    form->Startup(Wide(Args{"/e", input, "ignored.kbp"}), registry);

    seam.onShow = nullptr;
    ExpectRegistered(registry);
    EXPECT_TRUE(seam.Errors().empty()) << seam.Errors()[0];
    EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesSelfExtractorDone});
    EXPECT_FALSE(quitBeforeMessage);
    EXPECT_TRUE(TakeQuitRequest());
    EXPECT_TRUE(ReadFileBytes(output) == SelfExtractorOf(stub, body)) << "layout differs";
    EXPECT_EQ(ReadFileBytes(input), body);
    EXPECT_EQ(Narrow(form->ArchiveName()), input);
    EXPECT_TRUE(seam.explorerStarts.empty());
    EXPECT_EQ(seam.closeRequests, 0);
    EXPECT_FALSE(Exists(tree->Path("ignored.exe")));
  }
}

// A short name loses at most itself: the program stays in the archive's folder ("abc" in t19
// gives t19\.exe, never t19.exe one folder up), and nothing beside that folder changes.
TEST_F(StartupTest, SelfExtractorOfAShortNameStaysInTheArchivesFolder) {
  const std::string stub = Stub();
  struct Case {
    std::string name, output;
  } cases[] = {
      {"a", ".exe"},
      {"abc", ".exe"},
      {"abcd", ".exe"},
      {"abcde", "a.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case in a folder of its own: root\t19\<name>, with a file beside t19 that a cut
    // into the folder's name would replace ("...\t19\a" less four characters is "...\t").
    const std::string root = tree->Folder("case-" + c.name) + "\\";
    const std::string folder = root + "t19\\";
    const std::string body = "archive " + c.name;
    tree->File("case-" + c.name + "\\t19\\" + c.name, body);
    tree->File("case-" + c.name + "\\t.exe", "a neighbour");
    const std::vector<std::string> before = kbptest::ListTree(root);
    form = std::make_unique<archiver::MainWindow>(seam, false);
    seam.shown.clear();

    form->Startup(Wide(Args{"/e", folder + c.name}), registry);

    EXPECT_TRUE(seam.Errors().empty()) << seam.Errors()[0];
    EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesSelfExtractorDone});
    EXPECT_TRUE(TakeQuitRequest());
    EXPECT_TRUE(ReadFileBytes(folder + c.output) == SelfExtractorOf(stub, body))
        << "no program at t19\\" << c.output;
    std::vector<std::string> expected = before;
    expected.push_back("t19\\" + c.output);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kbptest::ListTree(root), expected);
    EXPECT_EQ(ReadFileBytes(root + "t.exe"), "a neighbour");
  }
}

TEST_F(StartupTest, SelfExtractorWithoutStubReportsTheStubPathAndKeepsRunning) {
  const std::string input = tree->File("x.kbp", "archive bytes");
  const std::string stubPath = seam.programFolder + "start.dat";

  form->Startup(Wide(Args{"/e", input}), registry);

  ASSERT_EQ(seam.Errors().size(), 1u);
  const std::string error = seam.Errors()[0];
  const std::string head = "Cannot open file \"" + stubPath + "\". ";
  EXPECT_EQ(error.substr(0, head.size()), head);
  EXPECT_GT(error.size(), head.size() + 1) << "the system's reason is missing";
  EXPECT_EQ(error.back(), '.');
  EXPECT_TRUE(seam.Messages().empty());
  EXPECT_EQ(Narrow(form->ArchiveName()), "") << "the stub is opened before the name is taken";
  EXPECT_FALSE(Exists(tree->Path("x.exe")));
  EXPECT_FALSE(TakeQuitRequest());
  EXPECT_TRUE(::IsWindow(form->hwnd()));
  EXPECT_EQ(form->ActivePage(), 0);
}

TEST_F(StartupTest, SelfExtractorOfAMissingArchiveKeepsItsNameForALaterCompression) {
  Stub();
  const std::string input = tree->Path("absent.kbp");

  form->Startup(Wide(Args{"/e", input}), registry);

  ASSERT_EQ(seam.Errors().size(), 1u);
  const std::string head = "Cannot open file \"" + input + "\". ";
  EXPECT_EQ(seam.Errors()[0].substr(0, head.size()), head);
  EXPECT_EQ(Narrow(form->ArchiveName()), input);
  EXPECT_FALSE(Exists(tree->Path("absent.exe")));
  EXPECT_FALSE(TakeQuitRequest());

  // "압축" now writes to that name without the save dialog.
  tree->File("later.txt", "later");
  Drop({tree->Path("later.txt")});
  seam.shown.clear();
  form->OnCompressClick();
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(seam.saveAsked, 0);
  EXPECT_TRUE(ReadArchiveFile(input).ok);
}

// The switches compare exactly: any other first argument with a path does nothing.
TEST_F(StartupTest, OtherSwitchesDoNothing) {
  Stub();
  const std::string input = tree->File("x.kbp", "archive bytes");
  for (const char* verb : {"/C", "/D", "/E", "-c", "c", "/cc", "/"}) {
    SCOPED_TRACE(verb);
    form = std::make_unique<archiver::MainWindow>(seam, false);

    form->Startup(Wide(Args{verb, input}), registry);

    EXPECT_EQ(form->ActivePage(), 0);
    EXPECT_EQ(form->entryList.Count(), 0u);
    EXPECT_EQ(Narrow(form->ArchiveName()), "");
    EXPECT_EQ(Style() & WS_BORDER, 0);
    EXPECT_FALSE(form->Running());
    EXPECT_FALSE(TakeQuitRequest());
  }
  EXPECT_TRUE(seam.shown.empty());
  EXPECT_FALSE(Exists(tree->Path("x.exe")));
  EXPECT_FALSE(Exists(input + ".kbp"));
  EXPECT_EQ(seam.saveAsked + seam.openAsked, 0);
}

// A refused registration is reported and the start goes on: frame, page and command line.
TEST_F(StartupTest, RefusedRegistrationIsReportedAndTheCommandLineStillActs) {
  const std::string stub = Stub();
  const std::string body = "archive bytes";
  const std::string input = tree->File("x.kbp", body);
  registry.refuseAll = true;
  form->ShowPage(1);

  form->Startup(Wide(Args{"/e", input}), registry);

  ASSERT_EQ(seam.shown.size(), 2u);
  EXPECT_EQ(seam.shown[0].kind, Shown::Error);
  EXPECT_EQ(seam.shown[0].text, "Failed to set data for ''.");
  EXPECT_EQ(seam.shown[1].kind, Shown::Message);
  EXPECT_EQ(seam.shown[1].text, kBytesSelfExtractorDone);
  EXPECT_EQ(form->FrameHeight(), ::GetSystemMetrics(SM_CYFRAME));
  EXPECT_EQ(form->FrameWidth(), ::GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(Style() & WS_BORDER, 0);
  EXPECT_EQ(form->ActivePage(), 0);
  EXPECT_TRUE(ReadFileBytes(tree->Path("x.exe")) == SelfExtractorOf(stub, body));
  EXPECT_TRUE(TakeQuitRequest());
}

// "/d" and an archive path alone: the extraction page, the archive named, and the analysis
// clicked, which lists the archive and extracts it into the archive's folder.
TEST_F(StartupTest, OpenSwitchAndSingleArgumentAnalyseAndExtractTheArchive) {
  const std::string a = TextBytes(120000, 21);
  tree->File("src\\a.txt", a);
  tree->File("src\\deep\\b.txt", "bee");
  for (const char* outFolder : {"viaD", "viaSingle"}) {
    SCOPED_TRACE(outFolder);
    // The archive, made by the command line's own compression on a second form.
    RecordingSeam makerSeam;
    makerSeam.programFolder = seam.programFolder;
    {
      archiver::MainWindow maker(makerSeam, false);
      maker.Startup(Wide(Args{"/c", tree->Path("src")}), registry);
      ASSERT_TRUE(PumpUntil([&] { return !maker.Running(); }));
      ASSERT_TRUE(makerSeam.Errors().empty()) << makerSeam.Errors()[0];
    }
    const std::string archive = tree->Folder(outFolder) + "\\src.kbp";
    ASSERT_TRUE(::MoveFileA(tree->Path("src.kbp").c_str(), archive.c_str()));

    form = std::make_unique<archiver::MainWindow>(seam, false);
    seam.shown.clear();
    const Args args = std::string(outFolder) == "viaD" ? Args{"/d", archive} : Args{archive};
    form->Startup(Wide(args), registry);

    EXPECT_EQ(form->ActivePage(), 1);
    EXPECT_EQ(Narrow(form->ArchiveName()), archive);
    EXPECT_EQ(seam.openAsked, 0);
    EXPECT_EQ(Captions(),
              (std::vector<std::string>{"src\\a.txt", "src\\deep", "src\\deep\\b.txt"}));
    ASSERT_TRUE(PumpUntil([&] { return !seam.shown.empty() && !form->Running(); }));
    EXPECT_TRUE(seam.Errors().empty()) << seam.Errors()[0];
    EXPECT_EQ(seam.Messages(), std::vector<std::string>{kBytesExtractDone});
    EXPECT_EQ(ReadFileBytes(tree->Path(std::string(outFolder) + "\\src\\a.txt")), a);
    EXPECT_EQ(ReadFileBytes(tree->Path(std::string(outFolder) + "\\src\\deep\\b.txt")), "bee");
  }
}

TEST(StartupTexts, SelfExtractorMessageIsCodePage949Bytes) {
  EXPECT_STREQ(archiver::kTextSelfExtractorDone, kBytesSelfExtractorDone);
  EXPECT_STREQ(archiver::kTextExtractDone, kBytesExtractDone);
}

}  // namespace
}  // namespace test
