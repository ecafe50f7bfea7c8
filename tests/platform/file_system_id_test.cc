// The file system ids the hosts of a spread search compare: one id for one file system, held
// per device, and another for another file system.
#include "platform/file_system_id.h"

#include <gtest/gtest.h>

#include "temp_tree.h"

namespace twinsift::platform {
namespace {

using testing::TempTree;

FileId IdOf(const PathString& path) {
  FileInfo info;
  int error = 0;
  EXPECT_TRUE(RealFileSystem().Stat(path, &info, &error)) << error;
  return info.id;
}

TEST(FileSystemIdsTest, FilesOfOneFileSystemShareTheirsAndOthersDiffer) {
  TempTree tree;
  const PathString a = tree.Write("a.txt", "a");
  const PathString b = tree.Write("sub/b.txt", "b");
  FileSystemIds ids;
  const std::string id = ids.IdOf(a, IdOf(a).dev);
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(ids.IdOf(b, IdOf(b).dev), id);
  EXPECT_EQ(FileSystemIds().IdOf(b, IdOf(b).dev), id);

  // Wine shows /dev/shm, a file system of its own on Linux, as Z:\dev\shm.
#ifdef _WIN32
  const PathString shm = L"Z:\\dev\\shm";
#else
  const PathString shm = "/dev/shm";
#endif
  const FileId other = IdOf(shm);
  if (other.dev == IdOf(a).dev) GTEST_SKIP() << "the temporary folder is on /dev/shm";
  const std::string other_id = ids.IdOf(shm, other.dev);
  EXPECT_FALSE(other_id.empty());
  EXPECT_NE(other_id, id);
}

}  // namespace
}  // namespace twinsift::platform
