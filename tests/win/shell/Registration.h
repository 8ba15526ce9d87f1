// The registration the archiver writes at start, value by value, for checking a hive.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RegistryProbe.h"

namespace shelltest {

// "Nalvo 압축 프로그램" in code page 949.
inline const char kDescription[] =
    "Nalvo \xBE\xD0\xC3\xE0 \xC7\xC1\xB7\xCE\xB1\xD7\xB7\xA5";

struct Expected {
  const char* key;
  const char* name;  // nullptr: the default value
  DWORD type;
  std::string bytes;  // with the terminating zero of a REG_SZ
};

inline std::string Sz(const std::string& text) { return text + '\0'; }

inline std::vector<Expected> ExpectedValues(const std::string& exe, int iconIndex) {
  return {
      {".kbp", nullptr, REG_SZ, Sz("KBPProgram")},
      {".kbp", "Content Type", REG_SZ, Sz("application/x-testapp-kbp")},
      {"KBPProgram", nullptr, REG_SZ, Sz(kDescription)},
      {"KBPProgram", "EditFlag", REG_BINARY, std::string("\x00\x00\x01\x00", 4)},
      {"KBPProgram\\DefaultIcon", nullptr, REG_SZ, Sz(exe + "," + std::to_string(iconIndex))},
      // "Nalvo-압축 풀기"
      {"KBPProgram\\Shell\\Open", nullptr, REG_SZ, Sz("Nalvo-\xBE\xD0\xC3\xE0 \xC7\xAE\xB1\xE2")},
      {"KBPProgram\\Shell\\Open\\Command", nullptr, REG_SZ, Sz("\"" + exe + "\" \"/d\" \"%1\"")},
      // "Nalvo-자동압축해제 파일 만들기"
      {"KBPProgram\\Shell\\MakeExtracter", nullptr, REG_SZ,
       Sz("Nalvo-\xC0\xDA\xB5\xBF\xBE\xD0\xC3\xE0\xC7\xD8\xC1\xA6 \xC6\xC4\xC0\xCF "
          "\xB8\xB8\xB5\xE9\xB1\xE2")},
      {"KBPProgram\\Shell\\MakeExtracter\\Command", nullptr, REG_SZ,
       Sz("\"" + exe + "\" \"/e\" \"%1\"")},
      {"MIME\\Database\\Content Type\\application/x-testapp-kbp", "Extension", REG_SZ, Sz(".kbp")},
      // "Nalvo-폴더 압축하기"
      {"Directory\\Shell\\kbp", nullptr, REG_SZ,
       Sz("Nalvo-\xC6\xFA\xB4\xF5 \xBE\xD0\xC3\xE0\xC7\xCF\xB1\xE2")},
      {"Directory\\Shell\\kbp\\Command", nullptr, REG_SZ, Sz("\"" + exe + "\" \"/c\" \"%1\"")},
  };
}

// Every value of the registration is in the hive with its type and exact bytes, and the keys
// hold no other values.
inline void ExpectRegistered(const Hive& hive, const std::string& exe, int iconIndex) {
  for (const Expected& e : ExpectedValues(exe, iconIndex)) {
    const std::string what = std::string(e.key) + " : " + (e.name ? e.name : "(default)");
    RegValue v = ReadValue(hive, e.key, e.name);
    ASSERT_TRUE(v.found) << what;
    EXPECT_EQ(v.type, e.type) << what;
    EXPECT_EQ(v.bytes, e.bytes) << what;
  }
  for (const char* key : {".kbp", "KBPProgram"}) EXPECT_EQ(ValueCount(hive, key), 2) << key;
  for (const char* key :
       {"KBPProgram\\DefaultIcon", "KBPProgram\\Shell\\Open", "KBPProgram\\Shell\\Open\\Command",
        "KBPProgram\\Shell\\MakeExtracter", "KBPProgram\\Shell\\MakeExtracter\\Command",
        "MIME\\Database\\Content Type\\application/x-testapp-kbp", "Directory\\Shell\\kbp",
        "Directory\\Shell\\kbp\\Command"})
    EXPECT_EQ(ValueCount(hive, key), 1) << key;
}

}  // namespace shelltest
