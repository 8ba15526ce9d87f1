// Only whole files carry their final names: the stub killed (as by Task Manager or a crash)
// while it writes a big entry leaves the entry's ".part" file, never a cut-off file under the
// entry's name, and a file that was there keeps its old content.
#include <gtest/gtest.h>

#include <windows.h>

#include "ArchiveBuilder.h"
#include "StubSandbox.h"
#include "win32/Text.h"

namespace kbptest {
namespace {

// Big enough that even on a busy machine the test sees the write half-way: a gigabyte takes the
// stub a second or more to write.
constexpr uint64_t kBigSize = uint64_t(1) << 30;

// One entry of kBigSize bytes of 'k', a bomb-shaped block of a few hundred kilobytes.
std::string BigEntryArchive(const std::string& path) {
  ArchiveBuilder a;
  const std::string block = DeflateRepeated(kBigSize, 'k');
  int64_t at = a.AppendRaw(block);
  a.Line("FILE|" + path + "|" + std::to_string(at) + "|" + std::to_string(kBigSize) + "|" +
         std::to_string(block.size()) + "|99.9");
  return a.Build();
}

std::wstring Wide(const std::string& cp949) {
  std::wstring w;
  EXPECT_TRUE(win::FromCp949(cp949, &w)) << cp949;
  return w;
}

// The size of a file, or -1 when there is none.
int64_t SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return static_cast<int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

TEST(StubWholeFiles, AKillInTheMiddleOfAnEntryLeavesOnlyItsPartFile) {
  for (bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "over an existing file" : "a new file");
    StubSandbox box;
    if (replacing) ASSERT_TRUE(WriteBytes(box.Out("big.bin"), "old content"));
    ASSERT_TRUE(WriteBytes(box.inDir() + "big.kbp", BigEntryArchive("big.bin")));
    const std::string part = box.Out("big.bin.part");
    ChildResult r = RunChildKilledWhen(
        Wide(Quoted(box.outDir() + "start.exe") + " " + Quoted(box.inDir() + "big.kbp")),
        Wide(box.inDir()), [&] {
          int64_t n = SizeOf(part);
          return n > 0 && n < static_cast<int64_t>(kBigSize / 2);
        });
    ASSERT_TRUE(r.started);
    ASSERT_TRUE(r.killed) << "the stub ended before its write was seen half-way";
    EXPECT_EQ(ReadBytes(box.Out("big.bin")),
              replacing ? std::optional<std::string>("old content") : std::nullopt);
    // Under Wine the process is signalled ended before its last write into the file may have
    // landed: the size the kill left is the one that no longer changes.
    int64_t cut = SizeOf(part);
    for (int settled = 0; settled < 5;) {
      ::Sleep(100);
      const int64_t now = SizeOf(part);
      settled = now == cut ? settled + 1 : 0;
      cut = now;
    }
    EXPECT_GT(cut, 0);
    EXPECT_LT(cut, static_cast<int64_t>(kBigSize));

    // Run again to the end: the entry is whole under its name, and the piece the kill left
    // stays as it was (the new write took a name of its own).
    ChildResult again = box.RunPlain(BigEntryArchive("big.bin"), "big.kbp");
    EXPECT_TRUE(Succeeded(again));
    EXPECT_EQ(SizeOf(box.Out("big.bin")), static_cast<int64_t>(kBigSize));
    EXPECT_EQ(SizeOf(part), cut);
    EXPECT_EQ(box.Extracted(), (std::vector<std::string>{"big.bin", "big.bin.part"}));
  }
}

}  // namespace
}  // namespace kbptest
