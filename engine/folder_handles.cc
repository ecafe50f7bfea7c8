#include "engine/folder_handles.h"

namespace twinsift::engine {

FolderHandles::FolderHandles(platform::FileSystem& fs, const FileTable& table)
    : fs_(fs),
      table_(table),
      count_(table.FolderCount()),
      handles_(new std::atomic<platform::FolderHandle>[count_]) {
  for (std::size_t i = 0; i < count_; ++i) handles_[i].store(kNotTried, std::memory_order_relaxed);
}

FolderHandles::~FolderHandles() {
  for (std::size_t i = 0; i < count_; ++i) {
    const platform::FolderHandle handle = handles_[i].load(std::memory_order_relaxed);
    if (handle != kNotTried && handle != platform::kNoFolder) fs_.CloseFolder(handle);
  }
}

FileAt FolderHandles::At(std::uint32_t folder) {
  if (folder >= count_) return {};
  const std::size_t name_at = table_.Folder(folder).size();
  std::atomic<platform::FolderHandle>& slot = handles_[folder];
  platform::FolderHandle handle = slot.load(std::memory_order_acquire);
  if (handle == kNotTried) {
    // A folder that cannot be opened keeps kNoFolder: its files are opened by their whole path
    // and fail there with their own reasons.
    const platform::FolderHandle opened = fs_.OpenFolder(table_.Folder(folder));
    if (slot.compare_exchange_strong(handle, opened, std::memory_order_acq_rel)) {
      handle = opened;
    } else if (opened != platform::kNoFolder) {
      fs_.CloseFolder(opened);  // another thread opened it first; handle holds its handle
    }
  }
  return {handle, name_at};
}

}  // namespace twinsift::engine
