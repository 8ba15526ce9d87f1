// The entry list: the folder scan, the rows a drop makes, and the size texts.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "archiver/entries/FindAllFiles.h"
#include "archiver/text/FormatByteSize.h"
#include "PipelineTestSupport.h"
#include "win32/File.h"

namespace test {
namespace {

using archiver::FindAllFiles;
using archiver::FormatByteSize;
using archiver::FormatRatio;

// The enumeration of Wine (like NTFS) gives the names of a folder in case-insensitive order,
// so the expected lists below are in that order within each folder.
class EntryListTest : public FormTest {
 protected:
  // A\: files (a dot-file, hidden, system, Thumbs.db), an empty folder, a dot-folder, X with
  // a file in another letter case and a nested Y, and Z.
  std::string MakeScanTree() {
    tree->File("A\\a1", "a1");
    tree->File("A\\a2", "a2-");
    tree->File("A\\.dotfile", ".");
    tree->File("A\\hid", "hidden");
    tree->File("A\\sys", "system");
    tree->File("A\\Thumbs.db", "thumbs");
    tree->Folder("A\\empty");
    tree->File("A\\.git\\g", "not listed");
    tree->File("A\\X\\x1", "x1");
    tree->File("A\\X\\THUMBS.DB", "other case");
    tree->File("A\\X\\Y\\y1", "y1");
    tree->File("A\\Z\\z1", "z1");
    EXPECT_TRUE(SetFileAttributesA(tree->Path("A\\hid").c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(SetFileAttributesA(tree->Path("A\\sys").c_str(), FILE_ATTRIBUTE_SYSTEM));
    return tree->Path("A");
  }
};

TEST_F(EntryListTest, FindAllFilesListsFilesThenFoldersDepthFirst) {
  std::string a = MakeScanTree();
  const std::vector<std::string> expected = {
      ".dotfile", "a1", "a2", "hid", "sys", "Thumbs.db",  // files of A, none skipped here
      "empty", "X", "Z",                                  // then its folders, no ".git"
      "X\\THUMBS.DB", "X\\x1", "X\\Y",                    // then X's contents
      "X\\Y\\y1",                                         // Y inside X before Z
      "Z\\z1",
  };
  for (const std::string& folder : {a, a + "\\"}) {  // the trailing backslash is optional
    archiver::WideList found{L"kept"};
    FindAllFiles(found, Wide(folder), L"*", true);
    ASSERT_EQ(found.size(), expected.size() + 1) << folder;
    EXPECT_EQ(found[0], L"kept");
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(found[i + 1], Wide(a + "\\" + expected[i]));
  }

  archiver::WideList flat;
  FindAllFiles(flat, Wide(a), L"a*", false);  // the mask picks files; folders are always listed
  EXPECT_EQ(flat, Wide(archiver::StringList{a + "\\a1", a + "\\a2", a + "\\empty", a + "\\X",
                                            a + "\\Z"}));
}

TEST_F(EntryListTest, DroppedFolderGivesRowsRelativeToItsParent) {
  std::string a = MakeScanTree();
  Drop({a});
  struct Row {
    const char* caption;
    const char* size;
  };
  const Row expected[] = {
      {"A\\.dotfile", "1.00 Bytes"}, {"A\\a1", "2.00 Bytes"},   {"A\\a2", "3.00 Bytes"},
      {"A\\hid", "6.00 Bytes"},      {"A\\sys", "6.00 Bytes"},  {"A\\empty", "-"},
      {"A\\X", "-"},                 {"A\\Z", "-"},             {"A\\X\\THUMBS.DB", "10.00 Bytes"},
      {"A\\X\\x1", "2.00 Bytes"},    {"A\\X\\Y", "-"},          {"A\\X\\Y\\y1", "2.00 Bytes"},
      {"A\\Z\\z1", "2.00 Bytes"},
  };
  ASSERT_EQ(form->entryList.Count(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].caption);
    EXPECT_EQ(Caption(i), expected[i].caption);
    const controls::ListItem& item = form->entryList.Item(i);
    ASSERT_EQ(item.subItems.size(), 4u);
    EXPECT_EQ(item.subItems[0], expected[i].size);
    EXPECT_EQ(item.subItems[1], tree->root() + "\\" + expected[i].caption);
    EXPECT_EQ(item.subItems[2], "");
    EXPECT_EQ(item.subItems[3], "");
  }
  EXPECT_TRUE(seam.shown.empty());
}

TEST_F(EntryListTest, DroppedFilesAreRelativeToTheirOwnFolders) {
  std::string one = tree->File("one\\a.txt", "aaaa");
  std::string two = tree->File("two\\deeper\\b.txt", std::string(1536, 'b'));
  std::string thumbs = tree->File("one\\Thumbs.db", "t");
  std::string empty = tree->Folder("emptyfolder");
  Drop({one, two, thumbs, one, tree->Path("nothing-here"), empty});
  ASSERT_EQ(form->entryList.Count(), 4u);  // Thumbs.db and the empty folder add nothing
  EXPECT_EQ(Caption(0), "a.txt");
  EXPECT_EQ(Sub(0, 0), "4.00 Bytes");
  EXPECT_EQ(Caption(1), "b.txt");
  EXPECT_EQ(Sub(1, 0), "1.50 KBytes");
  EXPECT_EQ(Sub(1, 1), two);
  EXPECT_EQ(Caption(2), "a.txt");  // the same file twice gives two rows
  EXPECT_EQ(Caption(3), "nothing-here");
  EXPECT_EQ(Sub(3, 0), "-");  // neither file nor folder: a row all the same
  EXPECT_EQ(Sub(3, 1), tree->Path("nothing-here"));
}

TEST_F(EntryListTest, DroppedDriveRootGivesCaptionsWithoutPrefix) {
  // A drive letter of our own, pointing at a folder of the tree.
  tree->File("drive\\a.txt", "a");
  tree->File("drive\\docs\\b.txt", "bb");
  char letter = 0;
  DWORD used = GetLogicalDrives();
  for (char c = 'Q'; c <= 'Y' && !letter; ++c)
    if (!(used & (1u << (c - 'A')))) letter = c;
  ASSERT_NE(letter, 0);
  const char* prefix = getenv("WINEPREFIX");
  ASSERT_TRUE(prefix);
  std::string link = std::string(prefix) + "/dosdevices/" + char(letter + 32) + ":";
  std::string root = std::string(1, letter) + ":\\";
  ASSERT_TRUE(RunUnixCommand("/bin/ln -sfn " + UnixPath(tree->Path("drive")) + " " + link,
                             [&] { return Exists(root + "a.txt"); }));
  Drop({root});
  EXPECT_TRUE(RunUnixCommand("/bin/rm -f " + link, [&] { return !Exists(root); }));
  ASSERT_EQ(form->entryList.Count(), 3u);
  EXPECT_EQ(Caption(0), "a.txt");
  EXPECT_EQ(Caption(1), "docs");
  EXPECT_EQ(Caption(2), "docs\\b.txt");
  EXPECT_EQ(Sub(2, 1), root + "docs\\b.txt");
}

// A link back into a folder being searched is listed but not searched again.
TEST_F(EntryListTest, LinkToAnAncestorIsListedButNotEntered) {
  tree->File("C\\sub\\file", "f");
  ASSERT_TRUE(RunUnixCommand(
      "/bin/ln -s " + UnixPath(tree->Path("C")) + " " + UnixPath(tree->Path("C\\sub")) + "/back",
      [&] { return Exists(tree->Path("C\\sub\\back\\sub")); }));
  tree->File("elsewhere\\e", "e");  // a link to a folder outside the scan is entered
  ASSERT_TRUE(RunUnixCommand(
      "/bin/ln -s " + UnixPath(tree->Path("elsewhere")) + " " + UnixPath(tree->Path("C")) + "/other",
      [&] { return Exists(tree->Path("C\\other\\e")); }));

  Drop({tree->Path("C")});
  for (const char* link : {"C\\sub\\back", "C\\other"}) {
    EXPECT_TRUE(RunUnixCommand("/bin/rm -f " + UnixPath(tree->Path(link)),
                               [&] { return !Exists(tree->Path(link)); }));
  }
  std::vector<std::string> captions;
  for (size_t i = 0; i < form->entryList.Count(); ++i) captions.push_back(Caption(i));
  EXPECT_EQ(captions, (std::vector<std::string>{"C\\other", "C\\sub", "C\\other\\e",
                                                "C\\sub\\file", "C\\sub\\back"}));
}

TEST_F(EntryListTest, FileThatCannotBeOpenedIsLeftOutWithOneMessage) {
  tree->File("L\\a", "a");
  std::string b = tree->File("L\\b", "b");
  tree->File("L\\c", "c");
  std::string d = tree->File("d", "d");
  std::string e = tree->File("e", "e");
  // Held exclusively by another "program".
  HANDLE hb = CreateFileA(b.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE hd = CreateFileA(d.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hb, INVALID_HANDLE_VALUE);
  ASSERT_NE(hd, INVALID_HANDLE_VALUE);

  Drop({tree->Path("L"), d, e});
  CloseHandle(hb);
  CloseHandle(hd);

  std::vector<std::string> captions;
  for (size_t i = 0; i < form->entryList.Count(); ++i) captions.push_back(Caption(i));
  EXPECT_EQ(captions, (std::vector<std::string>{"L\\a", "L\\c", "e"}));
  ASSERT_EQ(seam.shown.size(), 1u);
  EXPECT_EQ(seam.shown[0].kind, Shown::Error);
  const std::string& text = seam.shown[0].text;
  EXPECT_EQ(text.rfind("Cannot open file \"" + b + "\". ", 0), 0u) << text;
  EXPECT_NE(text.find("\r\nCannot open file \"" + d + "\". "), std::string::npos) << text;
  EXPECT_EQ(text.back(), '.');
}

TEST(FormatByteSize, UnitsChangeOnlyAboveTheirSize) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0.00 Bytes"},
      {1024, "1,024.00 Bytes"},
      {1025, "1.00 KBytes"},
      {1152, "1.13 KBytes"},  // 1.125: the half rounds away from zero
      {1536, "1.50 KBytes"},
      {1048576, "1,024.00 KBytes"},
      {123456789, "117.74 MBytes"},
      {1099511627776.0 * 3, "3.00 TBytes"},
      {9223372036854775807.0, "8.00"},  // level 6: no unit
  };
  for (const Case& c : cases) EXPECT_EQ(FormatByteSize(c.value), c.text) << c.value;
}

TEST(FormatByteSize, RatioTextHasTwoDecimalsAndNoGrouping) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {99.8f, "99.80 %"},   {0.0f, "0.00 %"},     {100.0f, "100.00 %"}, {0.125f, "0.13 %"},
      {-0.03f, "-0.03 %"},  {-0.001f, "0.00 %"},  {1234.5f, "1234.50 %"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatRatio(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace test
