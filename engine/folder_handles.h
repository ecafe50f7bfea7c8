// The folders of a search held open while their files are read, each opened at its first use,
// so that every file is opened by its name alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/crc_file.h"
#include "engine/file_table.h"
#include "platform/file_system.h"

namespace twinsift::engine {

class FolderHandles {
 public:
  // The table must keep its folders while this lives.
  FolderHandles(platform::FileSystem& fs, const FileTable& table);
  ~FolderHandles();
  FolderHandles(const FolderHandles&) = delete;
  FolderHandles& operator=(const FolderHandles&) = delete;

  // Where a file of the table's folder lies; safe to call from several threads at once.
  FileAt At(std::uint32_t folder);

 private:
  static constexpr platform::FolderHandle kNotTried = -2;
  static_assert(kNotTried != platform::kNoFolder);

  platform::FileSystem& fs_;
  const FileTable& table_;
  std::size_t count_;
  std::unique_ptr<std::atomic<platform::FolderHandle>[]> handles_;
};

}  // namespace twinsift::engine
