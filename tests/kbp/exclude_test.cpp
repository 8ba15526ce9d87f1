// `kbp a --exclude` and `--exclude-from`: what is left out of a tree, by name and by path.
#include <gtest/gtest.h>

#include "KbpTestSupport.h"

namespace kbptest {
namespace {

struct ExcludeCase {
  std::vector<std::string> options;
  std::vector<std::string> stored;  // the tree that comes back, below out/
};

TEST(KbpExclude, NamesAndPathsLeaveOutFilesAndFolders) {
  Scratch s;
  for (const char* f : {"a.o", "keep.c", "src/b.o", "src/keep.c", "src/gen/x.c", "build/out.bin",
                        "docs/build", "docs/src/gen/y.c", "한글/노트.txt", "bad\x80name"})
    WriteFile(s / ("in/tree/" + std::string(f)), f);
  WriteFile(s / "list", "# object files\r\n*.o\r\n\r\nbuild\n");
  const ExcludeCase cases[] = {
      {{"--exclude", "*.o", "--exclude", "bad*"},
       {"tree/", "tree/build/", "tree/build/out.bin", "tree/docs/", "tree/docs/build",
        "tree/docs/src/", "tree/docs/src/gen/", "tree/docs/src/gen/y.c", "tree/keep.c",
        "tree/src/", "tree/src/gen/", "tree/src/gen/x.c", "tree/src/keep.c", "tree/한글/",
        "tree/한글/노트.txt"}},
      // A name leaves out the file and the folder of that name, wherever they are.
      {{"--exclude", "build", "--exclude", "한*", "--exclude", "bad*"},
       {"tree/", "tree/a.o", "tree/docs/", "tree/docs/src/", "tree/docs/src/gen/",
        "tree/docs/src/gen/y.c", "tree/keep.c", "tree/src/", "tree/src/b.o", "tree/src/gen/",
        "tree/src/gen/x.c", "tree/src/keep.c"}},
      // A path from the stored top leaves out only that one; a shorter one each that ends so.
      {{"--exclude", "tree/src/gen", "--exclude=tree/docs", "--exclude", "bad*"},
       {"tree/", "tree/a.o", "tree/build/", "tree/build/out.bin", "tree/keep.c", "tree/src/",
        "tree/src/b.o", "tree/src/keep.c", "tree/한글/", "tree/한글/노트.txt"}},
      {{"--exclude", "src/gen", "--exclude", "**/*.[co]", "--exclude", "bad*"},
       {"tree/", "tree/build/", "tree/build/out.bin", "tree/docs/", "tree/docs/build",
        "tree/docs/src/", "tree/src/", "tree/한글/", "tree/한글/노트.txt"}},
      {{"--exclude-from", s / "list", "--exclude", "bad*", "--exclude", "*.txt"},
       {"tree/", "tree/docs/", "tree/docs/src/", "tree/docs/src/gen/", "tree/docs/src/gen/y.c",
        "tree/keep.c", "tree/src/", "tree/src/gen/", "tree/src/gen/x.c", "tree/src/keep.c",
        "tree/한글/"}},
  };
  int n = 0;
  for (const ExcludeCase& c : cases) {
    std::string joined;
    for (const std::string& o : c.options) joined += o + " ";
    SCOPED_TRACE(joined);
    const std::string archive = s / ("t" + std::to_string(n) + ".kbp");
    const std::string out = s / ("out" + std::to_string(n++));
    std::vector<std::string> args{"a", archive, s / "in/tree"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    KbpResult made = RunKbp(args);
    // The name with no code page 949 form is left out quietly when excluded.
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.err, "");
    ASSERT_EQ(RunKbp({"x", archive, "-C", out}).exitCode, 0);
    EXPECT_EQ(ListTree(out), c.stored);
  }

  KbpResult unreadable = RunKbp({"a", s / "x.kbp", s / "in", "--exclude-from", s / "none"});
  EXPECT_EQ(unreadable.exitCode, 7);
  EXPECT_NE(unreadable.err.find(s / "none"), std::string::npos) << unreadable.err;
  EXPECT_FALSE(Exists(s / "x.kbp"));
}

}  // namespace
}  // namespace kbptest
