// File systems mounted for the life of a test (needs root): an XFS image with reflinks on a
// loop device, and a tmpfs, which is another file system than the test's own folder.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace twinsift::testing {

class TestMount {
 public:
  ~TestMount();
  TestMount(const TestMount&) = delete;
  TestMount& operator=(const TestMount&) = delete;
  bool mounted() const { return mounted_; }
  // Why it is not mounted, for the test's skip message.
  const std::string& why() const { return why_; }
  const platform::PathString& dir() const { return dir_; }

 protected:
  explicit TestMount(platform::PathString dir);
  // Runs the shell command; true when it succeeded, else why_ says what failed.
  bool Run(const std::string& command, const std::string& why_not);

  platform::PathString dir_;
  platform::PathString image_;
  bool mounted_ = false;
  std::string why_;
};

class XfsMount : public TestMount {
 public:
  explicit XfsMount(const platform::PathString& base);
};

class TmpfsMount : public TestMount {
 public:
  explicit TmpfsMount(const platform::PathString& base);
};

}  // namespace twinsift::testing
