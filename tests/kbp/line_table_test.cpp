// The index lines that every reader must judge alike (tests/support/IndexLineTable), each in an
// archive of its own behind a sound first entry, through `kbp x`: a sound line makes what it
// names; any other makes the archive fatal (exit code 2) before anything is made, as the
// archiver refuses it, and the message names the line.
#include <gtest/gtest.h>

#include "ArchiveBuilder.h"
#include "IndexLineTable.h"
#include "KbpTestSupport.h"

namespace kbptest {
namespace {

TEST(KbpIndexLines, TheSharedLineTable) {
  const std::string data = "line table";
  const std::string block = Deflate(data);
  const int64_t offset = static_cast<int64_t>(Deflate("1").size());
  for (const IndexLineCase& c :
       IndexLineCases(offset, int64_t(data.size()), int64_t(block.size()))) {
    SCOPED_TRACE(c.name + ": \"" + c.line + "\"");
    Scratch s;
    ArchiveBuilder a;
    a.File("first.txt", "1");
    ASSERT_EQ(a.AppendRaw(block), offset);
    a.Line(c.line);
    WriteFile(s / "t.kbp", a.Build());
    KbpResult r = RunKbp({"x", s / "t.kbp", "-C", s / "out"});
    if (c.verdict == kbp::Error::None) {
      ASSERT_EQ(r.exitCode, 0) << r.err;
      if (c.kind == kbp::EntryKind::File) {
        EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{"f.txt", "first.txt"}));
        EXPECT_EQ(ReadFile(s / ("out/" + c.path)), data);
      } else {
        EXPECT_EQ(ListTree(s / "out"), (std::vector<std::string>{c.path + "/", "first.txt"}));
      }
    } else {
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_NE(r.err.find("index line 2"), std::string::npos) << r.err;
      EXPECT_FALSE(Exists(s / "out"));
    }
  }
}

}  // namespace
}  // namespace kbptest
