// The registration through a registry that records every call and refuses what a test says, as
// Windows refuses a user without administrator rights.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Registration.h"
#include "RegistryProbe.h"
#include "archiver/shell/RegisterFileType.h"

namespace shelltest {
namespace {

const char kExe[] = "C:\\Tools\\archiver.exe";

struct Call {
  HKEY root;
  std::string key;
  std::string name;
  DWORD type;
  std::string data;  // the bytes given, as many as the size says
};

// Takes the registry's place under RegisterFileType. Calls go into log; a write that no rule
// refuses also goes into sets and then, with real_ on, to Wine's registry. A refusal is just a
// false return, as for a failed call. CreateKey stores the root and key that later SetValue calls
// are recorded under, until the next CreateKey.
class FakeRegistry : public archiver::ShellRegistry {
 public:
  using KeyRule = std::function<bool(HKEY root, const std::string& key)>;
  using ValueRule = std::function<bool(HKEY root, const std::string& key, const std::string& name)>;

  // With `real`, what is not refused goes on to Wine's registry.
  explicit FakeRegistry(bool real) : real_(real) {}
  KeyRule refuseKey;
  ValueRule refuseValue;

  std::vector<Call> sets;
  std::vector<std::string> log;  // "create <key>", "set <name>", "close", "notify"

  bool CreateKey(HKEY root, const std::string& key) override {
    EXPECT_FALSE(open_) << "still open when " << key << " is opened";
    // The key counts as open even when it is refused, so the registration has to call CloseKey
    // after a failed CreateKey too; otherwise the next CreateKey trips the check above.
    open_ = true;
    root_ = root;
    key_ = key;
    log.push_back("create " + key);
    // An unset rule refuses nothing. The rule is asked first, so a refused key is never created in
    // Wine's registry.
    keyOk_ = !(refuseKey && refuseKey(root, key)) && (!real_ || registry_.CreateKey(root, key));
    return keyOk_;
  }
  bool SetValue(const std::string& name, DWORD type, const void* data, DWORD size) override {
    EXPECT_TRUE(open_) << name;
    log.push_back("set " + name);
    // A refused write stays in log but never gets into sets, and it does not reach Wine's
    // registry.
    if (!keyOk_ || (refuseValue && refuseValue(root_, key_, name))) return false;
    // The data is copied by its size and not up to a zero, which keeps the zero bytes inside
    // EditFlag and the terminating zero of a REG_SZ.
    sets.push_back({root_, key_, name, type, std::string(static_cast<const char*>(data), size)});
    return !real_ || registry_.SetValue(name, type, data, size);
  }
  void CloseKey() override {
    log.push_back("close");
    open_ = keyOk_ = false;
    registry_.CloseKey();
  }
  // Only recorded, even with real_ on, so no test here disturbs the running shell.
  void NotifyAssociationsChanged() override { log.push_back("notify"); }

  bool open() const { return open_; }

 private:
  bool real_;
  archiver::Win32Registry registry_;
  bool open_ = false;
  bool keyOk_ = false;
  HKEY root_ = nullptr;
  std::string key_;
};

bool IsClassesRoot(HKEY root, const std::string&) { return root == HKEY_CLASSES_ROOT; }

class Refusal : public ::testing::Test {
 protected:
  void SetUp() override { ClearRegistration(); }
  void TearDown() override { ClearRegistration(); }
  static void Register(FakeRegistry& registry, bool notify = false) {
    archiver::RegisterFileType(registry, ".kbp", "KBPProgram", kDescription, kExe, 0, notify);
  }
};

// Nothing is refused and nothing reaches Wine, so sets must match ExpectedValues entry by entry;
// the order of that list is part of the check.
TEST_F(Refusal, WritesInOrderWithOneKeyOpenAtATime) {
  FakeRegistry registry(false);
  Register(registry);
  const std::vector<Expected> expected = ExpectedValues(kExe, 0);
  ASSERT_EQ(registry.sets.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Call& c = registry.sets[i];
    EXPECT_EQ(c.root, HKEY_CLASSES_ROOT) << i;
    EXPECT_EQ(c.key, expected[i].key) << i;
    EXPECT_EQ(c.name, expected[i].name ? expected[i].name : "") << i;
    EXPECT_EQ(c.type, expected[i].type) << i;
    EXPECT_EQ(c.data, expected[i].bytes) << i;
  }
  // Each key is closed after its values, before the next one is opened.
  EXPECT_EQ(registry.log.front(), "create .kbp");
  EXPECT_EQ(registry.log.back(), "close");
  EXPECT_FALSE(registry.open());
  // Starts at 1 because the first entry has no predecessor. The rfind at position 0 tests for the
  // prefix "create ".
  for (size_t i = 1; i < registry.log.size(); ++i) {
    if (registry.log[i].rfind("create ", 0) == 0) {
      EXPECT_EQ(registry.log[i - 1], "close") << i;
    }
  }
}

TEST_F(Refusal, NotifiesTheShellOnlyWhenAsked) {
  FakeRegistry quiet(false);
  Register(quiet, false);
  EXPECT_EQ(std::count(quiet.log.begin(), quiet.log.end(), "notify"), 0);
  FakeRegistry loud(false);
  Register(loud, true);
  EXPECT_EQ(loud.log.back(), "notify");
  EXPECT_EQ(std::count(loud.log.begin(), loud.log.end(), "notify"), 1);
}

// The extension comes without its dot here: "kbp" loses its "k" and gives x-testapp-bp, where
// ".kbp" gives x-testapp-kbp. The indices follow the order of ExpectedValues: 1 is the content
// type, 9 the MIME key, 10 the folder verb.
TEST_F(Refusal, TheContentTypeDropsTheExtensionsFirstCharacter) {
  FakeRegistry registry(false);
  archiver::RegisterFileType(registry, "kbp", "KBPProgram", kDescription, kExe, 0, false);
  ASSERT_EQ(registry.sets.size(), 12u);
  EXPECT_EQ(registry.sets[1].data, Sz("application/x-testapp-bp"));
  EXPECT_EQ(registry.sets[9].key, "MIME\\Database\\Content Type\\application/x-testapp-bp");
  EXPECT_EQ(registry.sets[9].data, Sz("kbp"));
  // The folder verb keeps its key whatever the extension.
  EXPECT_EQ(registry.sets[10].key, "Directory\\Shell\\kbp");
}

TEST_F(Refusal, ARefusedClassesRootGoesToTheUsersOwnClasses) {
  FakeRegistry registry(true);
  registry.refuseKey = IsClassesRoot;
  ASSERT_NO_THROW(Register(registry));
  ExpectRegistered(kUserClasses, kExe, 0);
  EXPECT_FALSE(KeyExists(kClassesRoot, ".kbp"));
  EXPECT_FALSE(KeyExists(kClassesRoot, "KBPProgram"));
}

// EditFlag is the fourth value, so three writes to the classes root succeed before the refusal.
// The user's classes must still receive all twelve values: the fallback starts again from the
// first one instead of carrying on from the fourth.
TEST_F(Refusal, ARefusedValueWriteAlsoGoesToTheUsersOwnClasses) {
  FakeRegistry registry(true);
  registry.refuseValue = [](HKEY root, const std::string&, const std::string& name) {
    return root == HKEY_CLASSES_ROOT && name == "EditFlag";
  };
  ASSERT_NO_THROW(Register(registry));
  ExpectRegistered(kUserClasses, kExe, 0);
  // The classes root keeps what was written before the refusal, and nothing after it.
  EXPECT_EQ(ReadValue(kClassesRoot, "KBPProgram", nullptr).bytes, Sz(kDescription));
  EXPECT_FALSE(ReadValue(kClassesRoot, "KBPProgram", "EditFlag").found);
  EXPECT_FALSE(KeyExists(kClassesRoot, "Directory\\Shell\\kbp"));
}

// The classes root refuses its first key in both cases, so the error must name the value that
// failed in the second attempt, in the user's classes. With every key refused that is the unnamed
// default value of .kbp, hence ''. With only the MIME key refused there, nine values are written
// first and the tenth, Extension, fails.
TEST_F(Refusal, RefusedInBothHivesRaisesTheErrorOfTheRefusedValue) {
  struct Case {
    const char* what;
    FakeRegistry::KeyRule refuseKey;
    const char* message;
    const char* lastKeyWritten;  // in the user's classes; nullptr: none
  };
  const Case cases[] = {
      {"every key refused", [](HKEY, const std::string&) { return true; },
       "Failed to set data for ''", nullptr},
      {"the MIME key refused in the user's classes",
       [](HKEY root, const std::string& key) {
         return root == HKEY_CLASSES_ROOT || key.find("MIME\\") != std::string::npos;
       },
       "Failed to set data for 'Extension'", "KBPProgram\\Shell\\MakeExtracter\\Command"},
  };
  for (const Case& c : cases) {
    // The second case leaves keys behind in the user's classes, and the checks below need both
    // hives empty at the start of a case.
    ClearRegistration();
    FakeRegistry registry(true);
    registry.refuseKey = c.refuseKey;
    try {
      // Notification is asked for, so the count of 0 below shows that a failed registration does
      // not announce itself.
      Register(registry, true);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const archiver::RegistryError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
    // The key must be closed even though the error left the registration by an exception.
    EXPECT_FALSE(registry.open()) << c.what;
    EXPECT_EQ(std::count(registry.log.begin(), registry.log.end(), "notify"), 0) << c.what;
    EXPECT_FALSE(KeyExists(kClassesRoot, ".kbp")) << c.what;
    EXPECT_FALSE(KeyExists(kUserClasses, "Directory\\Shell\\kbp")) << c.what;
    if (c.lastKeyWritten) {
      // Values written before the failure stay; nothing is rolled back.
      EXPECT_EQ(ValueCount(kUserClasses, c.lastKeyWritten), 1) << c.what;
    } else {
      EXPECT_FALSE(KeyExists(kUserClasses, ".kbp")) << c.what;
    }
  }
}

}  // namespace
}  // namespace shelltest
