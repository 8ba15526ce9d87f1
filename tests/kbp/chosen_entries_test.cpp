// Patterns after the archive: the entries that `kbp l`, `kbp x` and `kbp x -O` work on, against
// one archive, and the warning for a pattern that matches nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ArchiveBuilder.h"
#include "KbpTestSupport.h"

namespace kbptest {
namespace {

// docs/ (a folder line), docs/a.txt, docs/sub/deep.txt (no line for docs/sub), b.bin,
// 한글/노트.txt (no folder line) and readme.txt, in this index order.
std::string ChosenArchive() {
  ArchiveBuilder a;
  a.Folder("docs")
      .File("docs\\a.txt", "A")
      .File("docs\\sub\\deep.txt", "DD")
      .File("b.bin", "BBB")
      .File("\xC7\xD1\xB1\xDB\\\xB3\xEB\xC6\xAE.txt", "KKKK")
      .File("readme.txt", "RRRRR");
  return a.Build();
}

// The paths of a text listing's rows, in order.
std::vector<std::string> ListedPaths(const std::string& listing) {
  std::vector<std::string> paths;
  size_t separators = 0, start = 0;
  while (start < listing.size()) {
    const size_t end = listing.find('\n', start);
    const std::string line = listing.substr(start, end - start);
    start = end + 1;
    if (line.rfind("------", 0) == 0) {
      ++separators;
    } else if (separators == 1 && line.size() > 71) {
      paths.push_back(line.substr(71));
    }
  }
  return paths;
}

struct ChoiceCase {
  std::vector<std::string> patterns;
  std::vector<std::string> listed;     // by `kbp l`
  std::vector<std::string> extracted;  // the tree `kbp x` makes
  std::string streamed;                // what `kbp x -O` writes
  const char* unmatched;               // the pattern warned about, if any
};

TEST(KbpChosenEntries, PatternsChooseWhatListExtractAndStreamWorkOn) {
  const ChoiceCase cases[] = {
      {{"*.txt"}, {"readme.txt"}, {"readme.txt"}, "RRRRR", nullptr},
      {{"docs"},
       {"docs", "docs/a.txt", "docs/sub/deep.txt"},
       {"docs/", "docs/a.txt", "docs/sub/", "docs/sub/deep.txt"},
       "ADD",
       nullptr},
      {{"**/*.txt"},
       {"docs/a.txt", "docs/sub/deep.txt", "한글/노트.txt", "readme.txt"},
       {"docs/", "docs/a.txt", "docs/sub/", "docs/sub/deep.txt", "readme.txt", "한글/",
        "한글/노트.txt"},
       "ADDKKKKRRRRR",
       nullptr},
      {{"한글/?트.[t]xt"}, {"한글/노트.txt"}, {"한글/", "한글/노트.txt"}, "KKKK", nullptr},
      // Given in another order, chosen in index order; the folders above a file are made.
      {{"b.bin", "docs/sub/deep.txt"},
       {"docs/sub/deep.txt", "b.bin"},
       {"b.bin", "docs/", "docs/sub/", "docs/sub/deep.txt"},
       "DDBBB",
       nullptr},
      {{"nothing*", "b.bin"}, {"b.bin"}, {"b.bin"}, "BBB", "nothing*"},
      {{"docs/a"}, {}, {}, "", "docs/a"},
  };
  Scratch s;
  WriteFile(s / "t.kbp", ChosenArchive());
  int n = 0;
  for (const ChoiceCase& c : cases) {
    std::string joined;
    for (const std::string& p : c.patterns) joined += p + " ";
    SCOPED_TRACE(joined);
    const int exitCode = c.unmatched ? 1 : 0;
    auto with = [&](std::vector<std::string> args) {
      args.insert(args.end(), c.patterns.begin(), c.patterns.end());
      return args;
    };
    auto warnsRight = [&](const KbpResult& r) {
      EXPECT_EQ(r.exitCode, exitCode) << r.err;
      if (c.unmatched)
        EXPECT_EQ(r.err, std::string("kbp: ") + c.unmatched + ": not found in the archive\n");
      else
        EXPECT_EQ(r.err, "");
    };

    KbpResult listed = RunKbp(with({"l", s / "t.kbp"}));
    warnsRight(listed);
    EXPECT_EQ(ListedPaths(listed.out), c.listed) << listed.out;

    const std::string out = s / ("out" + std::to_string(n++));
    KbpResult extracted = RunKbp(with({"x", s / "t.kbp", "-C", out}));
    warnsRight(extracted);
    EXPECT_EQ(ListTree(out), c.extracted);

    KbpResult streamed = RunKbp(with({"x", "-O", s / "t.kbp"}), out);
    warnsRight(streamed);
    EXPECT_EQ(streamed.out, c.streamed);
    EXPECT_EQ(ListTree(out), c.extracted);  // nothing more on disk

    KbpResult tested = RunKbp(with({"t", "-q", s / "t.kbp"}));
    EXPECT_EQ(tested.exitCode, exitCode) << tested.err;
  }
}

// The totals and the test's summary count what was chosen, in words that agree with the count.
TEST(KbpChosenEntries, CountsAgreeWithWhatWasChosen) {
  Scratch s;
  WriteFile(s / "t.kbp", ChosenArchive());
  KbpResult one = RunKbp({"l", s / "t.kbp", "readme.txt"});
  EXPECT_NE(one.out.find("  1 file, 0 folders\n"), std::string::npos) << one.out;
  KbpResult docs = RunKbp({"l", s / "t.kbp", "docs"});
  EXPECT_NE(docs.out.find("  2 files, 1 folder\n"), std::string::npos) << docs.out;
  EXPECT_EQ(RunKbp({"t", s / "t.kbp", "b.bin"}).err, "kbp: " + s / "t.kbp" + ": 1 entry, all sound\n");
  EXPECT_EQ(RunKbp({"t", s / "t.kbp", "docs"}).err,
            "kbp: " + s / "t.kbp" + ": 3 entries, all sound\n");
}

// A name the index holds under a substitute (no code page 949 form, or one Windows cannot hold)
// is chosen by its real name, the one kbp l shows.
TEST(KbpChosenEntries, PatternsMatchRealNamesFromTheExtensionBlock) {
  Scratch s;
  WriteFile(s / "in/😀 smile.txt", "emoji");
  WriteFile(s / "in/a:b.txt", "colon");
  WriteFile(s / "in/plain.txt", "plain");
  ASSERT_EQ(RunKbp({"a", "-q", s / "t.kbp", s / "in"}).exitCode, 0);
  KbpResult listed = RunKbp({"l", s / "t.kbp", "in/😀*", "in/a:?.txt"});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(ListedPaths(listed.out), (std::vector<std::string>{"in/a:b.txt", "in/😀 smile.txt"}))
      << listed.out;
  KbpResult streamed = RunKbp({"x", "-O", s / "t.kbp", "**/😀 smile.txt"});
  EXPECT_EQ(streamed.exitCode, 0) << streamed.err;
  EXPECT_EQ(streamed.out, "emoji");
}

// What waits until every file is written (a link, a folder's date and mode) is done for the
// entries chosen and for no other: an entry passed over by the patterns is left as it is.
TEST(KbpChosenEntries, LinksAndFolderStampsAreThoseOfTheChosenEntries) {
  Scratch s;
  WriteFile(s / "in/a_dir/f.txt", "f");
  WriteFile(s / "in/b_dir/g.txt", "g");
  ASSERT_EQ(::symlink("a_dir/f.txt", (s / "in/a_link").c_str()), 0);
  ASSERT_EQ(::symlink("b_dir/g.txt", (s / "in/b_link").c_str()), 0);
  ASSERT_EQ(::chmod((s / "in/a_dir").c_str(), 0700), 0);
  ASSERT_EQ(::chmod((s / "in/b_dir").c_str(), 0750), 0);
  ASSERT_EQ(RunKbp({"a", "-q", s / "t.kbp", s / "in"}).exitCode, 0);
  // A file of the user's where the link passed over would go, and a folder of the user's where
  // the folder passed over would go.
  WriteFile(s / "out/in/a_link", "mine");
  WriteFile(s / "out/in/a_dir/keep.txt", "k");
  ASSERT_EQ(::chmod((s / "out/in/a_dir").c_str(), 0755), 0);
  KbpResult r = RunKbp({"x", s / "t.kbp", "in/b_link", "in/b_dir", "-C", s / "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(s / "out/in/a_link"), "mine");
  char target[64] = {};
  ASSERT_GT(::readlink((s / "out/in/b_link").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "b_dir/g.txt");
  struct stat st;
  ASSERT_EQ(::stat((s / "out/in/a_dir").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_EQ(::stat((s / "out/in/b_dir").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
}

}  // namespace
}  // namespace kbptest
