// The POSIX layer's times, modes and links: set through one call, read back through another.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "KbpTestSupport.h"
#include "posix/Fd.h"
#include "posix/FileStamp.h"

namespace kbptest {
namespace {

TEST(PosixFileStamp, TimesModesAndLinksComeBack) {
  Scratch s;
  WriteFile(s / "file", "x");
  const uint64_t time = 132000000012345670ull;  // 2019, with 100-ns units
  {
    posix::Fd fd(::open((s / "file").c_str(), O_RDONLY));
    ASSERT_TRUE(fd.valid());
    EXPECT_EQ(posix::SetTime(fd.get(), time), 0);
    EXPECT_EQ(posix::SetMode(fd.get(), 0750), 0);
  }
  posix::Stamp stamp;
  ASSERT_TRUE(posix::ReadStamp(s / "file", &stamp));
  EXPECT_EQ(stamp.time, time);
  EXPECT_EQ(stamp.mode, 0750u);
  EXPECT_FALSE(stamp.link);

  // A link and its own time: the file it points at keeps its time.
  posix::Fd folder(::open(s.path().c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_EQ(posix::MakeLinkAt(folder.get(), "link", "file"), 0);
  EXPECT_EQ(posix::SetTimeAt(folder.get(), "link", time + 10000000), 0);
  ASSERT_TRUE(posix::ReadStamp(s / "link", &stamp));
  EXPECT_TRUE(stamp.link);
  EXPECT_EQ(stamp.time, time + 10000000);
  ASSERT_TRUE(posix::ReadStamp(s / "file", &stamp));
  EXPECT_EQ(stamp.time, time);
  std::string target;
  ASSERT_TRUE(posix::ReadLinkTarget(s / "link", &target));
  EXPECT_EQ(target, "file");
  EXPECT_EQ(posix::MakeLinkAt(folder.get(), "link", "other"), EEXIST);
  const std::string longTarget(3000, 'a');
  ASSERT_EQ(posix::MakeLinkAt(folder.get(), "long", longTarget), 0);
  ASSERT_TRUE(posix::ReadLinkTarget(s / "long", &target));
  EXPECT_EQ(target, longTarget);
}

}  // namespace
}  // namespace kbptest
