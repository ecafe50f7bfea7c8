#include "fs/file_stream.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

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
            "Cannot open file \"" + platform::PathText(missing) + "\". No such file or directory");
}

// FIFOs, access times and the page cache as Linux has them.
#ifndef _WIN32
TEST(FileStream, RefusesWhatIsNotARegularFile) {
  testing::TempTree tree;
  tree.Folder("dir");
  tree.Write("target", "x");
  ASSERT_EQ(::mkfifo(tree.Path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink(tree.Path("target").c_str(), tree.Path("link").c_str()), 0);
  // Opened by the whole path, or by the name alone through a handle of the folder: the same.
  platform::FileSystem& fs = platform::RealFileSystem();
  const platform::FolderHandle folder = fs.OpenFolder(tree.root() + "/");
  ASSERT_NE(folder, platform::kNoFolder);
  const std::size_t name_at = tree.root().size() + 1;
  for (platform::FolderHandle through : {platform::kNoFolder, folder}) {
    SCOPED_TRACE(through == folder ? "through the folder" : "by the whole path");
    // A FIFO must fail at once instead of waiting for a writer.
    for (const char* name : {"fifo", "dir", "link"}) {
      int error = 0;
      EXPECT_FALSE(ReadStream::Open(fs, through, tree.Path(name), name_at, &error)) << name;
      EXPECT_NE(error, 0) << name;
    }
    int error = 0;
    auto missing = ReadStream::Open(fs, through, tree.Path("missing"), name_at, &error);
    EXPECT_FALSE(missing);
    EXPECT_EQ(error, ENOENT);
    auto target = ReadStream::Open(fs, through, tree.Path("target"), name_at, &error);
    ASSERT_TRUE(target);
    char byte = 0;
    EXPECT_EQ(target->ReadAt(&byte, 1, 0), 1);
    EXPECT_EQ(byte, 'x');
  }
  fs.CloseFolder(folder);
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

// Pages of the file in the page cache, or -1 when that cannot be told.
long CachedPages(const platform::PathString& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
  const std::size_t length = static_cast<std::size_t>(st.st_size);
  void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return -1;
  const long page = ::sysconf(_SC_PAGESIZE);
  std::vector<unsigned char> resident((length + page - 1) / page);
  long cached = -1;
  if (::mincore(map, length, resident.data()) == 0) {
    cached = 0;
    for (unsigned char r : resident) cached += r & 1;
  }
  ::munmap(map, length);
  return cached;
}

bool DropFromCache(const platform::PathString& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool dropped = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  ::close(fd);
  return dropped && CachedPages(path) == 0;
}

// A file the reading fetched from the disk leaves the page cache again; one that was cached
// before, whole or in part, keeps what it had.
TEST(FileStream, ReleaseCacheDropsOnlyWhatTheReadBroughtIn) {
  testing::TempTree tree;
  const std::string bytes = testing::Bytes(1 << 20, 7);
  const auto path = tree.Write("big.bin", bytes);
  const long pages = static_cast<long>(bytes.size() / ::sysconf(_SC_PAGESIZE));
  if (!DropFromCache(path)) GTEST_SKIP() << "this file system keeps files in memory";

  std::vector<char> buf(bytes.size() + 1);
  const auto read_through = [&] {
    int error = 0;
    const auto stream = ReadStream::Open(path, &error);
    ASSERT_TRUE(stream);
    for (std::int64_t at = 0; at < stream->Size(); at += 64 * 1024) {
      ASSERT_EQ(stream->ReadAt(buf.data() + at, 64 * 1024, at), 64 * 1024);
    }
    EXPECT_EQ(stream->ReadAt(buf.data(), 1, stream->Size()), 0);
    EXPECT_EQ(std::string(buf.data(), bytes.size()), bytes);
    stream->ReleaseCache();
  };

  read_through();
  EXPECT_EQ(CachedPages(path), 0) << "left in the cache after a cold read";

  {
    // Warm: the user had the file open just now.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.read(buf.data(), static_cast<std::streamsize>(bytes.size())));
  }
  ASSERT_EQ(CachedPages(path), pages);
  read_through();
  EXPECT_EQ(CachedPages(path), pages) << "a warm file was dropped";

  // Half warm: the first half stays, what the reading fetched goes.
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const off_t half = static_cast<off_t>(bytes.size() / 2);
  ASSERT_EQ(::posix_fadvise(fd, half, 0, POSIX_FADV_DONTNEED), 0);
  ::close(fd);
  ASSERT_EQ(CachedPages(path), pages / 2);
  read_through();
  EXPECT_EQ(CachedPages(path), pages / 2) << "the cached half was dropped, or the rest kept";
}
#endif

TEST(FileStream, ErrorTextsAreNeverBlank) {
  EXPECT_EQ(SystemErrorMessage(ENOENT), "No such file or directory");
  EXPECT_FALSE(SystemErrorMessage(123456).empty());
#ifdef _WIN32
  EXPECT_EQ(AbsolutePathOf(L"C:\\a\\.\\b\\..\\c"), L"C:\\a\\c");
  EXPECT_EQ(AbsolutePathOf(L"C:/a/./b/../\u00e4"), L"C:\\a\\\u00e4");
#else
  EXPECT_EQ(AbsolutePathOf("/a/./b/../c"), "/a/c");
#endif
}

#ifndef _WIN32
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
#endif

}  // namespace
}  // namespace twinsift::fs
