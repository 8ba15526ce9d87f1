// The stub and the extension block: real names where Windows can hold them, times and
// attributes set, the hostile records ignored, a damaged block reported with the entries still
// extracted under their index names. The same archive read plainly and as a self-extractor.
#include <gtest/gtest.h>

#include <windows.h>

#include "ArchiveBuilder.h"
#include "StubSandbox.h"
#include "archive/ExtensionBlock.h"
#include "archive/Format.h"
#include "win32/Text.h"

namespace kbptest {
namespace {

const uint64_t kFolderTime = 132000000000000000ull;  // 2019-04-12
const uint64_t kFileTime = 125000000012345670ull;    // 1997-02-11, with 100-ns units

struct Found {
  bool exists = false;
  uint64_t time = 0;
  DWORD attributes = 0;
  uint64_t size = 0;
};

Found Look(const StubSandbox& box, const std::wstring& rel) {
  std::wstring out;
  EXPECT_TRUE(win::FromCp949(box.outDir(), &out));
  WIN32_FILE_ATTRIBUTE_DATA data;
  Found f;
  if (!::GetFileAttributesExW((out + rel).c_str(), GetFileExInfoStandard, &data)) return f;
  f.exists = true;
  f.time = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
  f.attributes = data.dwFileAttributes;
  f.size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  return f;
}

const std::wstring kEmoji = L"\U0001F600";
const std::wstring kThai = L"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35";

// Index lines and the records kbp a or the archiver would write for them, plus hostile ones.
std::string ArchiveWithBlock() {
  ArchiveBuilder a;
  a.Folder("_");                      // 0
  a.File("_\\_.txt", "emoji");        // 1
  a.File("______", "thai!!");         // 2
  a.File("a_b", "colon from Linux");  // 3
  a.File("up_", "dot dot");           // 4
  a.File("C_", "drive letter");       // 5
  a.File("link", "target.txt");       // 6
  kbp::ExtensionWriter w;
  const std::string emoji = "\xF0\x9F\x98\x80";
  const std::string thai = "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5";
  w.AddRealName(0, emoji.data(), emoji.size());
  w.AddTime(0, kFolderTime);
  w.AddAttributes(0, kbp::kAttributeHidden);
  const std::string emojiFile = emoji + "/" + emoji + ".txt";
  w.AddRealName(1, emojiFile.data(), emojiFile.size());
  w.AddTime(1, kFileTime);
  w.AddAttributes(1, kbp::kAttributeReadOnly | kbp::kAttributeArchive, 0444);
  w.AddRealName(2, thai.data(), thai.size());
  w.AddRealName(3, "a:b", 3);
  w.AddTime(3, kFileTime);
  w.AddRealName(4, "..\\up", 5);
  w.AddRealName(5, "C:", 2);
  w.AddLinkTarget(6, "target.txt", 10);
  w.AddTime(10000, 1);
  return a.Build(ExtensionBlockOf(w));
}

void ExpectRestored(const StubSandbox& box) {
  const Found folder = Look(box, kEmoji);
  EXPECT_TRUE(folder.exists);
  EXPECT_EQ(folder.time, kFolderTime);
  EXPECT_TRUE(folder.attributes & FILE_ATTRIBUTE_HIDDEN);
  const Found file = Look(box, kEmoji + L"\\" + kEmoji + L".txt");
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(file.time, kFileTime);
  EXPECT_TRUE(file.attributes & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(file.attributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(Look(box, kThai).size, 6u);
  // Names Windows cannot hold, and hostile ones, are written under the index's name.
  const Found colon = Look(box, L"a_b");
  EXPECT_EQ(colon.size, 16u);
  EXPECT_EQ(colon.time, kFileTime);
  EXPECT_EQ(Look(box, L"up_").size, 7u);
  EXPECT_EQ(Look(box, L"C_").size, 12u);
  EXPECT_FALSE(Look(box, L"_").exists);
  // A link is the small file that names its target.
  EXPECT_EQ(Look(box, L"link").size, 10u);
}

TEST(StubExtension, RealNamesTimesAndAttributesPlainAndAsASelfExtractor) {
  const std::string archive = ArchiveWithBlock();
  {
    StubSandbox box;
    ASSERT_TRUE(Succeeded(box.RunPlain(archive)));
    ExpectRestored(box);
  }
  {
    StubSandbox box;
    ASSERT_TRUE(Succeeded(box.RunSelfExtractor(archive)));
    ExpectRestored(box);
  }
}

TEST(StubExtension, ADamagedBlockIsReportedAndTheEntriesComeOut) {
  std::string archive = ArchiveWithBlock();
  const uint64_t indexLength =
      kbp::GetLE64(reinterpret_cast<const uint8_t*>(archive.data()) + archive.size() - 13);
  archive[archive.size() - 13 - indexLength - 1] ^= 0x5A;  // the block's CRC-32
  StubSandbox box;
  EXPECT_TRUE(Reported(box.RunPlain(archive), {"extension block is damaged"}));
  EXPECT_EQ(Look(box, L"_\\_.txt").size, 5u);
  EXPECT_FALSE(Look(box, kEmoji).exists);
}

}  // namespace
}  // namespace kbptest
