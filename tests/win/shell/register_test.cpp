// The file-type registration against Wine's real registry.
#include <gtest/gtest.h>

#include <string>

#include "Registration.h"
#include "RegistryProbe.h"
#include "archiver/shell/RegisterFileType.h"

namespace shelltest {
namespace {

const char kExe[] = "C:\\Tools\\archiver.exe";

// Uses the RegisterFileType overload that takes no registry object, so the values really land in
// Wine's registry. Both hives are cleared before and after each test, because keys left by an
// earlier run would make the value counts and the KeyExists checks wrong.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { ClearRegistration(); }
  void TearDown() override { ClearRegistration(); }
  static void Register(const std::string& exe, int iconIndex = 0) {
    archiver::RegisterFileType(".kbp", "KBPProgram", kDescription, exe, iconIndex, false);
  }
};

TEST_F(Registry, WritesEveryValueUnderTheClassesRoot) {
  ASSERT_NO_THROW(Register(kExe));
  ExpectRegistered(kClassesRoot, kExe, 0);
  // Where the classes root may be written, the user's own classes are left alone.
  EXPECT_FALSE(KeyExists(kUserClasses, ".kbp"));
}

// The description is passed as code page 949 bytes and read back as UTF-16, so the comparison
// holds only if the conversion between them used that code page.
TEST_F(Registry, TheShellReadsTheKoreanTexts) {
  Register(kExe);
  EXPECT_EQ(ReadText(kClassesRoot, "KBPProgram"), L"Nalvo 압축 프로그램");
  EXPECT_EQ(ReadText(kClassesRoot, "KBPProgram\\Shell\\Open"), L"Nalvo-압축 풀기");
  EXPECT_EQ(ReadText(kClassesRoot, "KBPProgram\\Shell\\MakeExtracter"),
            L"Nalvo-자동압축해제 파일 만들기");
  EXPECT_EQ(ReadText(kClassesRoot, "Directory\\Shell\\kbp"), L"Nalvo-폴더 압축하기");
}

TEST_F(Registry, ASecondStartWritesTheSameValuesAgain) {
  Register(kExe);
  Register(kExe);
  ExpectRegistered(kClassesRoot, kExe, 0);
}

// The icon goes from "C:\Tools\archiver.exe,0" to the new path with ",2". The value counts in
// ExpectRegistered also show that the second run replaced values and added none.
TEST_F(Registry, AMovedExecutableRewritesTheIconAndTheCommands) {
  Register(kExe);
  // D:\새 폴더\archiver.exe in code page 949, with another icon.
  const std::string moved = "D:\\\xBB\xF5 \xC6\xFA\xB4\xF5\\archiver.exe";
  Register(moved, 2);
  ExpectRegistered(kClassesRoot, moved, 2);
  EXPECT_EQ(ReadValue(kClassesRoot, "KBPProgram\\DefaultIcon", nullptr).bytes,
            moved + ",2" + '\0');
}

TEST_F(Registry, OtherValuesOfTheKeysStay) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".kbp", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k,
                            nullptr),
            ERROR_SUCCESS);
  // The size 11 is the ten letters of "compressed" plus the terminating zero.
  RegSetValueExA(k, "PerceivedType", 0, REG_SZ, reinterpret_cast<const BYTE*>("compressed"), 11);
  RegCloseKey(k);
  Register(kExe);
  EXPECT_EQ(ReadValue(kClassesRoot, ".kbp", "PerceivedType").bytes, std::string("compressed", 11));
  // Two values from the registration plus PerceivedType. ExpectRegistered does not fit here, since
  // it wants exactly two under .kbp.
  EXPECT_EQ(ValueCount(kClassesRoot, ".kbp"), 3);
}

}  // namespace
}  // namespace shelltest
