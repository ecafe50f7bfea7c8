#include "fs/file_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "platform/system_folders.h"
#include "temp_tree.h"

namespace twinsift::fs {
namespace {

TEST(FileStream, ReadsAndReportsSize) {
  testing::TempTree tree;
  auto path = tree.Write("a.bin", "hello world");
  int error = -1;
  const auto opened = ReadStream::Open(path, &error);
  ASSERT_TRUE(opened);
  EXPECT_EQ(error, 0);
  ReadStream& stream = *opened;
  EXPECT_EQ(stream.Size(), 11);
  char buf[16] = {};
  EXPECT_EQ(stream.Read(buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(stream.Position(), 5);
  EXPECT_EQ(stream.Read(buf, 16), 6);
  EXPECT_EQ(stream.Read(buf, 16), 0);
  EXPECT_EQ(stream.ReadAt(buf, 3, 6), 3);
  EXPECT_EQ(std::string(buf, 3), "wor");
}

TEST(FileStream, OpenErrorNamesFileAndReason) {
  testing::TempTree tree;
  const auto missing = tree.Path("missing.txt");
  int error = 0;
  EXPECT_FALSE(ReadStream::Open(missing, &error)) << "opened a missing file";
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(OpenErrorText(missing, error),
            "Cannot open file \"" + missing + "\". No such file or directory");
}

TEST(FileStream, RefusesWhatIsNotARegularFile) {
  testing::TempTree tree;
  tree.Folder("dir");
  tree.Write("target", "x");
  ASSERT_EQ(::mkfifo(tree.Path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink(tree.Path("target").c_str(), tree.Path("link").c_str()), 0);
  // A FIFO must fail at once instead of waiting for a writer.
  for (const char* name : {"fifo", "dir", "link"}) {
    int error = 0;
    EXPECT_FALSE(ReadStream::Open(tree.Path(name), &error)) << name;
    EXPECT_NE(error, 0) << name;
  }
}

// Reading files to compare them must not make them look used: the owner's reads leave the
// access time alone where the mount would otherwise update it.
TEST(FileStream, ReadingLeavesAccessTimeAlone) {
  testing::TempTree tree;
  const auto path = tree.Write("a.bin", "hello world");
  // Two days back, older than the last change: even a relatime mount updates it on a read.
  const std::time_t two_days_ago = ::time(nullptr) - 2 * 86400;
  const auto set_old_access = [&] {
    struct timespec times[2] = {{two_days_ago, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  const auto access_time = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_atim.tv_sec;
  };
  char buf[16];
  set_old_access();
  const auto before = access_time();
  {
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::read(fd, buf, sizeof buf), 11);
    ::close(fd);
  }
  if (access_time() == before) GTEST_SKIP() << "this mount does not record access times";

  set_old_access();
  int error = 0;
  const auto stream = ReadStream::Open(path, &error);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->ReadAt(buf, sizeof buf, 0), 11);
  EXPECT_EQ(access_time(), before);
}

TEST(FileStream, ErrorTextsAreNeverBlank) {
  EXPECT_EQ(SystemErrorMessage(ENOENT), "No such file or directory");
  EXPECT_FALSE(SystemErrorMessage(123456).empty());
  EXPECT_EQ(AbsolutePathOf("/a/./b/../c"), "/a/c");
}

TEST(SystemFolders, PrefixIsWholeComponents) {
  const std::vector<platform::PathString> folders = {"/usr", "/etc/"};
  struct Case {
    const char* path;
    bool contained;
  };
  const Case cases[] = {{"/usr", true},       {"/usr/", true}, {"/usr/lib/x", true},
                        {"/usrdata", false},  {"/etc", true},  {"/etcetera/x", false},
                        {"/home/usr", false}, {"/", false},    {"/USR", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::SystemFolderContains(folders, c.path), c.contained) << c.path;
  }
  EXPECT_TRUE(platform::SystemFolderContains({"/"}, "/anything"));
}

}  // namespace
}  // namespace twinsift::fs
