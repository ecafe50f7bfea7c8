#include "engine/scanner.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "fs/claim_names.h"
#include "fs/path_utils.h"
#include "platform/file_operations.h"
#include "platform/system_folders.h"

namespace twinsift::engine {

namespace {

// Either separator may be typed on Windows; the paths found are built with the system's own.
PathString NativeRoot(PathString folder) {
#ifdef _WIN32
  std::replace(folder.begin(), folder.end(), L'/', platform::kPathDelimiter);
#endif
  return folder;
}

// A folder as the user would name it: no trailing delimiter, but "/" stays "/".
PathString FolderName(const PathString& prefix) {
  PathString name = fs::WithoutEndingDelimiter(prefix);
  return name.empty() ? prefix : name;
}

}  // namespace

namespace {

bool PassesNameTest(const platform::DirEntry& entry, const ScanLimits& limits,
                    bool include_hidden) {
  return (include_hidden || !platform::IsHidden(entry)) &&
         fs::MatchesAnyPattern(entry.name, limits.Mask);
}

}  // namespace

bool PassesFileTest(const platform::DirEntry& entry, const ScanLimits& limits,
                    bool include_hidden) {
  if (!PassesNameTest(entry, limits, include_hidden)) return false;
  if (limits.MinSize != 0 && entry.size < limits.MinSize) return false;
  if (limits.MaxSize != 0 && entry.size > limits.MaxSize) return false;
  if (limits.ModifiedFrom && entry.modified < *limits.ModifiedFrom) return false;
  if (limits.ModifiedBefore && !(entry.modified < *limits.ModifiedBefore)) return false;
  return true;
}

unsigned ScanOptions::DefaultWalkers() {
  // Not the core count: a walker mostly waits on the disk when the metadata is cold, and when
  // it is cached a few more threads than cores cost little.
  return std::clamp(2 * std::thread::hardware_concurrency(), 4u, 16u);
}

Scanner::~Scanner() = default;

void Scanner::ListFailed(const PathString& folder, int error, bool is_root) {
  // A folder the user named that is not there, or is a file, is told in those words.
  NotCheckedReason reason = NotCheckedReason::kCannotList;
  if (is_root && error == ENOENT) reason = NotCheckedReason::kFolderMissing;
  if (is_root && error == ENOTDIR) reason = NotCheckedReason::kNotAFolder;
  failures_.push_back({FolderName(folder), reason, error});
}

bool Scanner::List(const PathString& folder, std::vector<platform::DirEntry>* entries,
                   bool is_root) {
  int error = 0;
  if (fs_.ListFolder(folder, entries, &error)) return true;
  ListFailed(folder, error, is_root);
  return false;
}

void Scanner::AddFiles(const PathString& folder, const std::vector<platform::DirEntry>& entries,
                       const ScanLimits& limits, bool in_trash) {
  std::uint32_t folder_index = 0;
  bool folder_added = false;
  for (const platform::DirEntry& entry : entries) {
    if (entry.error != 0 && entry.kind != platform::EntryKind::kFolder) {
      // Its size and dates are unknown: whatever its name lets in is named as not checked.
      if (PassesNameTest(entry, limits, options_.IncludeHidden)) {
        failures_.push_back({folder + entry.name, NotCheckedReason::kCannotOpen, entry.error});
      }
      continue;
    }
    if (entry.kind != platform::EntryKind::kFile) continue;
    // Named whatever the mask and hidden files: the user has a file to give its name back.
    if (entry.name.front() == '.') {
      if (const auto leftover = fs::LeftoverOf(entry.name)) {
        failures_.push_back({folder + entry.name,
                             leftover->claimed ? NotCheckedReason::kLeftClaimed
                                               : NotCheckedReason::kLeftTemporary,
                             0});
        continue;
      }
    }
    if (!PassesFileTest(entry, limits, options_.IncludeHidden)) continue;
    if (!folder_added) {
      folder_index = table_.AddFolder(folder, reference_, in_trash);
      folder_added = true;
    }
    table_.Add(folder_index, entry.name, entry.size, entry.id, entry.modified, entry.changed);
    if (listed_ != nullptr) listed_->fetch_add(1, std::memory_order_relaxed);
  }
}

// A folder inside a protected one keeps its own files; its sub-folders, all protected too, are
// named once for the row rather than one by one.
bool Scanner::InsideProtected(const PathString& prefix, bool is_root) const {
  return is_root && options_.ProtectSystem &&
         platform::SystemFolderContains(system_folders_, prefix);
}

Scanner::SubfolderStep Scanner::StepFor(const PathString& sub, const platform::DirEntry& entry,
                                        bool inside_protected, bool in_trash) const {
  const bool protected_by_path =
      options_.ProtectSystem && platform::SystemFolderContains(system_folders_, sub);
  if (protected_by_path || (entry.system && options_.ProtectSystem)) {
    return inside_protected ? SubfolderStep::kInsideProtected : SubfolderStep::kProtected;
  }
  if (!entry.system && platform::IsHidden(entry) && !options_.IncludeHidden) {
    return SubfolderStep::kSkip;
  }
  if (in_trash) return SubfolderStep::kDescendTrash;
  if (IsTrash(sub, entry.name)) {
    return options_.IncludeTrash ? SubfolderStep::kDescendTrash : SubfolderStep::kTrash;
  }
  return SubfolderStep::kDescend;
}

void Scanner::SetTrashFolders(std::vector<PathString> folders) {
  trash_folders_ = std::move(folders);
  trash_names_.clear();
  for (const PathString& folder : trash_folders_) {
    trash_names_.push_back(platform::NameOf(fs::WithoutEndingDelimiter(folder)));
  }
}

bool Scanner::IsTrash(const PathString& folder, platform::PathView name) const {
  bool named = false;
  for (const PathString& trash_name : trash_names_) {
#ifdef _WIN32
    // Names differ in case alone only in how they are written.
    named = named || platform::SystemFolderContains({trash_name}, PathString(name));
#else
    named = named || name == trash_name;
#endif
  }
  if (!named) return false;
  // The walk's paths are the root's as given, perhaps relative or through a link; the trash
  // folders' are real.
  if (folder.compare(0, root_prefix_.size(), root_prefix_) != 0) return false;
  return platform::SystemFolderContains(
      trash_folders_, real_root_prefix_ + folder.substr(root_prefix_.size()));
}

bool Scanner::BeginRoot(const PathString& root) {
  root_prefix_ = fs::EndingInDelimiter(root);
  std::error_code error;
  std::filesystem::path real = std::filesystem::canonical(std::filesystem::path(root), error);
  if (error) real = std::filesystem::absolute(std::filesystem::path(root), error);
  real_root_prefix_ = error ? root_prefix_ : fs::EndingInDelimiter(real.native());
  root_in_trash_ = platform::SystemFolderContains(trash_folders_, real_root_prefix_) ||
                   platform::SystemFolderContains(trash_folders_, root_prefix_);
  if (!root_in_trash_ || options_.IncludeTrash) return false;
  failures_.push_back({FolderName(root_prefix_), NotCheckedReason::kTrashFolder, 0});
  return true;
}

void Scanner::SerialFolderTree(const PathString& folder, const ScanLimits& limits, bool is_root,
                               bool in_trash) {
  if (Stopped()) return;
  const PathString prefix = fs::EndingInDelimiter(folder);
  // One listing serves both passes: the sub-folders first, depth first, then the files.
  std::vector<platform::DirEntry> entries;
  if (!List(prefix, &entries, is_root)) return;
  const bool inside_protected = InsideProtected(prefix, is_root);
  bool protected_subfolder = false;
  for (const platform::DirEntry& entry : entries) {
    if (entry.kind != platform::EntryKind::kFolder) continue;
    PathString sub = prefix + entry.name;
    const SubfolderStep step = StepFor(sub, entry, inside_protected, in_trash);
    switch (step) {
      case SubfolderStep::kSkip:
        continue;
      case SubfolderStep::kInsideProtected:
        protected_subfolder = true;
        continue;
      case SubfolderStep::kProtected:
        failures_.push_back({std::move(sub), NotCheckedReason::kProtectedFolder, 0});
        continue;
      case SubfolderStep::kTrash:
        failures_.push_back({std::move(sub), NotCheckedReason::kTrashFolder, 0});
        continue;
      case SubfolderStep::kDescend:
      case SubfolderStep::kDescendTrash:
        break;
    }
    if (entry.error != 0) {
      failures_.push_back({std::move(sub), NotCheckedReason::kCannotList, entry.error});
      continue;
    }
    SerialFolderTree(sub, limits, false, step == SubfolderStep::kDescendTrash);
    if (Stopped()) return;
  }
  if (protected_subfolder) {
    failures_.push_back({FolderName(prefix), NotCheckedReason::kProtectedSubfolders, 0});
  }
  if (limits.Mask.empty()) return;
  AddFiles(prefix, entries, limits, in_trash);
}

// The parallel walk. Walkers list folders ahead of the calling thread, which stitches their
// listings into the table in the serial walk's order: it takes each folder's sub-folders in
// listing order, depth first, then the folder's files, and lists a folder itself when no walker
// has taken it yet. Walkers take the folder pushed last (the first sub-folder of the folder
// listed last), which is close to the order the stitching needs them in, and hold at most
// ScanOptions::WalkAhead entries that the stitching has not used yet.
//
// A stop is met at a point of the serial order: a folder not listed because the stop was
// already set, or one whose listing ended with it set. The stitching acts at the first such
// folder in its order as the serial walk would have at that moment, so what it leaves in the
// table and failures is a prefix of what the serial walk, stopped there, would.
class Scanner::ParallelWalk {
 public:
  ParallelWalk(Scanner& scanner, const ScanLimits& limits)
      : scanner_(scanner),
        limits_(limits),
        budget_(std::max<std::size_t>(scanner.options_.WalkAhead, 1)) {}

  ~ParallelWalk() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    work_cv_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  ParallelWalk(const ParallelWalk&) = delete;
  ParallelWalk& operator=(const ParallelWalk&) = delete;

  void Run(const PathString& folder) {
    auto root = std::make_shared<Node>();
    root->prefix = fs::EndingInDelimiter(folder);
    root->is_root = true;
    root->in_trash = scanner_.root_in_trash_;
    Stitch(root);
  }

 private:
  struct Node;
  struct Step {
    PathString named_path;        // without child: a sub-folder named as left out or unreadable
    std::shared_ptr<Node> child;  // a sub-folder to walk
    int error = 0;                // for an unreadable one
    NotCheckedReason reason = NotCheckedReason::kProtectedFolder;  // for one left out
  };
  enum class State : std::uint8_t { kWaiting, kListing, kListed };
  struct Node {
    PathString prefix;  // ends with the delimiter
    bool is_root = false;
    bool in_trash = false;
    // Set by the thread that lists the node; read by the stitching once kListed.
    State state = State::kWaiting;
    bool skipped = false;        // the stop was set before it was listed: not listed
    bool stopped_after = false;  // the stop was set when its listing ended
    bool listed = false;
    int error = 0;
    bool protected_subfolders = false;
    std::size_t weight = 0;  // its part of held_
    std::vector<platform::DirEntry> entries;
    std::vector<Step> steps;  // its sub-folders to walk or name, in listing order
  };

  // Lists the node and plans its sub-folders; no lock held, the scanner's state untouched.
  void ListNode(Node& node) {
    if (scanner_.Stopped()) {
      node.skipped = true;
      return;
    }
    node.listed = scanner_.fs_.ListFolder(node.prefix, &node.entries, &node.error);
    node.stopped_after = scanner_.Stopped();
    if (!node.listed) return;
    const bool inside_protected = scanner_.InsideProtected(node.prefix, node.is_root);
    for (const platform::DirEntry& entry : node.entries) {
      if (entry.kind != platform::EntryKind::kFolder) continue;
      PathString sub = node.prefix + entry.name;
      const SubfolderStep step = scanner_.StepFor(sub, entry, inside_protected, node.in_trash);
      switch (step) {
        case SubfolderStep::kSkip:
          break;
        case SubfolderStep::kInsideProtected:
          node.protected_subfolders = true;
          break;
        case SubfolderStep::kProtected:
          node.steps.push_back({std::move(sub), nullptr, 0});
          break;
        case SubfolderStep::kTrash:
          node.steps.push_back({std::move(sub), nullptr, 0, NotCheckedReason::kTrashFolder});
          break;
        case SubfolderStep::kDescend:
        case SubfolderStep::kDescendTrash: {
          if (entry.error != 0) {
            node.steps.push_back({std::move(sub), nullptr, entry.error});
            break;
          }
          auto child = std::make_shared<Node>();
          child->in_trash = step == SubfolderStep::kDescendTrash;
          child->prefix = std::move(sub);
          child->prefix.push_back(platform::kPathDelimiter);
          node.steps.push_back({{}, std::move(child), 0, {}});
          break;
        }
      }
    }
  }

  // Under the lock: the node's listing is ready; its sub-folders wait for a walker.
  void Publish(const std::shared_ptr<Node>& node) {
    node->state = State::kListed;
    node->weight = node->entries.size() + 1;
    held_ += node->weight;
    bool pushed = false;
    for (auto it = node->steps.rbegin(); it != node->steps.rend(); ++it) {
      if (it->child) {
        waiting_.push_back(it->child);
        pushed = true;
      }
    }
    if (pushed) work_cv_.notify_all();
    listed_cv_.notify_all();
  }

  // The node's listing, by whoever takes it first: a walker, or the stitching itself.
  void AwaitListing(const std::shared_ptr<Node>& node) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (node->state == State::kWaiting) {
      node->state = State::kListing;
      lock.unlock();
      ListNode(*node);
      lock.lock();
      Publish(node);
      // The first listing shows whether there is anything to share.
      if (threads_.empty() && !waiting_.empty()) StartWalkers();
      return;
    }
    listed_cv_.wait(lock, [&] { return node->state == State::kListed; });
  }

  // The stitching has come to the node: its listing is no longer ahead of the table (the serial
  // walk holds the listings of the folders it is in, too).
  void Taken(Node& node) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool was_full = held_ >= budget_;
    held_ -= node.weight;
    node.weight = 0;
    if (was_full && held_ < budget_) work_cv_.notify_all();
  }

  void StartWalkers() {
    const unsigned n = scanner_.options_.Walkers;
    threads_.reserve(n);
    for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { WalkerLoop(); });
  }

  void WalkerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_cv_.wait(lock, [&] { return quit_ || (!waiting_.empty() && held_ < budget_); });
      if (quit_) return;
      std::shared_ptr<Node> node = std::move(waiting_.back());
      waiting_.pop_back();
      if (node->state != State::kWaiting) continue;  // the stitching took it
      node->state = State::kListing;
      lock.unlock();
      ListNode(*node);
      lock.lock();
      Publish(node);
    }
  }

  // The serial walk's steps for one folder, on its listing.
  void Stitch(const std::shared_ptr<Node>& node) {
    if (stopped_) return;
    AwaitListing(node);
    Taken(*node);
    StitchListed(*node);
    // A walker's stack may still point at the node; its listing goes now.
    std::vector<platform::DirEntry>().swap(node->entries);
    std::vector<Step>().swap(node->steps);
  }

  void StitchListed(Node& node) {
    if (node.skipped) {
      stopped_ = true;
      return;
    }
    if (node.stopped_after) stopped_ = true;
    if (!node.listed) {
      scanner_.ListFailed(node.prefix, node.error, node.is_root);
      return;
    }
    for (Step& step : node.steps) {
      if (!step.child) {
        scanner_.failures_.push_back(
            {std::move(step.named_path),
             step.error != 0 ? NotCheckedReason::kCannotList : step.reason,
             step.error});
        continue;
      }
      Stitch(step.child);
      step.child.reset();
      if (stopped_) return;
    }
    if (node.protected_subfolders) {
      scanner_.failures_.push_back(
          {FolderName(node.prefix), NotCheckedReason::kProtectedSubfolders, 0});
    }
    if (!limits_.Mask.empty()) scanner_.AddFiles(node.prefix, node.entries, limits_, node.in_trash);
  }

  Scanner& scanner_;
  const ScanLimits& limits_;
  const std::size_t budget_;
  bool stopped_ = false;  // the serial walk would have met the stop by now

  std::mutex mutex_;
  std::condition_variable work_cv_;    // a folder waits, or room is made ahead
  std::condition_variable listed_cv_;  // a folder was listed
  std::vector<std::shared_ptr<Node>> waiting_;
  std::size_t held_ = 0;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

void Scanner::ScanFolderTree(const PathString& folder, const ScanLimits& limits) {
  if (BeginRoot(NativeRoot(folder))) return;
  if (options_.Walkers == 0) {
    SerialFolderTree(NativeRoot(folder), limits, true, root_in_trash_);
    return;
  }
  ParallelWalk walk(*this, limits);
  walk.Run(NativeRoot(folder));
}

void Scanner::ScanFolder(const PathString& folder, const ScanLimits& limits) {
  const PathString prefix = fs::EndingInDelimiter(NativeRoot(folder));
  if (limits.Mask.empty()) return;
  if (BeginRoot(prefix)) return;
  if (options_.ProtectSystem && platform::SystemFolderContains(system_folders_, prefix)) {
    failures_.push_back({FolderName(prefix), NotCheckedReason::kProtectedFolder, 0});
    return;
  }
  std::vector<platform::DirEntry> entries;
  if (!List(prefix, &entries, true)) return;
  AddFiles(prefix, entries, limits, root_in_trash_);
}

}  // namespace twinsift::engine
