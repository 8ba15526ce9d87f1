// Entries of one archive that meet on disk (the same file twice, in another case too; a file
// where a later entry's folder goes; a folder where a file goes): "/d" on one, two and four
// workers ends, run after run, as one worker going through the index in order ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PipelineTestSupport.h"
#include "TestFiles.h"

namespace test {
namespace {

class ConflictsTest : public FormTest {
 protected:
  // Extracts `folder`\arc.kbp with a form of its own on `workers` workers (as "/d" does, beside
  // the archive) and gives what came of it: every file and folder with each file's size and
  // checksum, then the boxes shown.
  std::string Extract(const std::string& folder, size_t workers) {
    form = std::make_unique<archiver::MainWindow>(seam, false);
    EXPECT_TRUE(form->hwnd());
    form->SetWorkerCount(workers);
    seam.shown.clear();
    seam.explorerStarts.clear();
    RegistryStub registry;
    form->Startup({L"/d", Wide(folder + "\\arc.kbp")}, registry);
    EXPECT_TRUE(PumpUntil([&] { return !form->Running(); }));
    std::string outcome;
    const std::string out = folder + "\\";
    for (const std::string& item : kbptest::ListTree(out)) {
      outcome += item;
      if (item.back() != '\\') {
        const std::string bytes = ReadFileBytes(out + item);
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
        outcome += " " + std::to_string(bytes.size()) + " " + std::to_string(h);
      }
      outcome += "\n";
    }
    for (const std::string& m : seam.Messages()) outcome += "box: " + m + "\n";
    return outcome;
  }
};

// In each pair the earlier entry is large (slow to inflate) and the later one small, so that a
// worker that did not wait would finish the later one first.
TEST_F(ConflictsTest, AnyWorkerCountEndsAsOneWorkerInIndexOrder) {
  const std::string big = NoiseBytes(4 << 20, 3);
  const std::vector<FixtureEntry> entries = {
      {"same.txt", big},           {"same.txt", "the later one"},  // a later file replaces
      {"CASE.TXT", big},           {"case.txt", "later, other case"},
      {"file", big},               {"file\\below.txt", "below a file"},  // refused
      {"dir\\inside", big},        {"dir", "a file where a folder is"},  // refused
      {"made", "", true},          {"made", "a file where a folder line was"},
      {"twice\\a.txt", big},       {"twice", "", true},
      {"twice\\a.txt", "B"},
  };
  const std::string archive = ArchiveOf(entries, true);

  tree->Folder("one");
  tree->File("one\\arc.kbp", archive);
  const std::string expected = Extract(tree->Path("one"), 1);
  EXPECT_EQ(ReadFileBytes(tree->Path("one\\same.txt")), "the later one");
  EXPECT_TRUE(ReadFileBytes(tree->Path("one\\file")) == big);  // `file\below.txt` refused
  EXPECT_EQ(ReadFileBytes(tree->Path("one\\CASE.TXT")), "later, other case");
  EXPECT_TRUE(ReadFileBytes(tree->Path("one\\dir\\inside")) == big);
  EXPECT_EQ(ReadFileBytes(tree->Path("one\\twice\\a.txt")), "B");

  for (size_t workers : {1, 2, 4}) {
    for (int run = 0; run < 4; ++run) {
      SCOPED_TRACE(std::to_string(workers) + " workers, run " + std::to_string(run));
      const std::string name = "w" + std::to_string(workers) + "r" + std::to_string(run);
      tree->Folder(name);
      tree->File(name + "\\arc.kbp", archive);
      std::string outcome = Extract(tree->Path(name), workers);
      // The boxes name the extraction folder, which differs from run to run.
      std::string shownFolder = tree->Path(name), oneFolder = tree->Path("one");
      for (size_t at; (at = outcome.find(shownFolder)) != std::string::npos;)
        outcome.replace(at, shownFolder.size(), oneFolder);
      EXPECT_EQ(outcome, expected);
    }
  }
}

}  // namespace
}  // namespace test
