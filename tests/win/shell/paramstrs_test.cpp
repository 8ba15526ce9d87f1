// The process's arguments with the system code page's lead bytes (949 under the test's Wine).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "archiver/ParamStrs.h"

namespace {

using Args = std::vector<std::string>;

TEST(ParamStrs, StepsOverTheSystemCodePagesDoubleByteCharacters) {
  ASSERT_EQ(GetACP(), 949u);
  // "C:\자료\x.kbp"
  EXPECT_EQ(archiver::ParamStrs(
                "\"C:\\Tools\\archiver.exe\" \"/d\" \"C:\\\xC0\xDA\xB7\xE1\\x.kbp\""),
            (Args{"/d", "C:\\\xC0\xDA\xB7\xE1\\x.kbp"}));
  // A lead byte takes the next byte with it, even a quote.
  EXPECT_EQ(archiver::ParamStrs("a.exe \"\xB0\" x"), (Args{"\xB0\" x"}));
}

}  // namespace
