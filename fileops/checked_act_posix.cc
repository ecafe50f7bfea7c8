#include "fileops/checked_act.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <filesystem>
#include <system_error>

#include "engine/crc_file.h"
#include "fs/claim_names.h"
#include "fs/file_stream.h"
#include "fs/path_utils.h"

namespace twinsift::fileops::internal {

namespace {

constexpr int kMaxCollisionNumber = 100000;
constexpr int kNameAttempts = 100;

std::size_t NameAt(const PathString& path) {
  const auto slash = path.rfind('/');
  return slash == PathString::npos ? 0 : slash + 1;
}

// "a.jpg" -> "a (2).jpg"; a leading dot starts a name, not an extension.
PathString NumberedName(const PathString& name, int number) {
  if (number <= 1) return name;
  auto dot = name.rfind('.');
  if (dot == PathString::npos || dot == 0) dot = name.size();
  return name.substr(0, dot) + " (" + std::to_string(number) + ")" + name.substr(dot);
}

std::string ErrorText(int error) { return std::strerror(error); }

engine::ListedAs ListedOf(const GroupFile& f) { return {f.size, f.modified, f.id}; }

// Why the file that goes could not be compared.
std::string ProblemText(const engine::ReadProblem& problem) {
  using engine::NotCheckedReason;
  const bool gone = problem.reason == NotCheckedReason::kVanished ||
                    (problem.reason == NotCheckedReason::kCannotOpen && problem.error == ENOENT);
  const bool unreadable = problem.reason == NotCheckedReason::kCannotOpen ||
                          problem.reason == NotCheckedReason::kReadError;
  if (gone) return std::string(kReasonGone);
  if (unreadable) return "cannot be read: " + ErrorText(problem.error);
  return std::string(kReasonChanged);
}

bool SameFile(const platform::FileInfo& a, const platform::FileInfo& b) {
  return a.kind == platform::EntryKind::kFile && a.id == b.id;
}

}  // namespace

// The descriptors a check leaves open for the act, and what the act has made so far.
struct CheckedAct::Held {
  explicit Held(platform::FileSystem& fs) : fs(fs) {}
  ~Held() {
    fs.CloseDescriptor(copy_folder);
    fs.CloseDescriptor(twin_folder);
    fs.CloseDescriptor(target_folder);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  platform::FileSystem& fs;
  int copy_folder = -1;
  PathString copy_name;
  std::unique_ptr<fs::ReadStream> copy;  // as compared
  platform::FileInfo copy_opened;        // its status when opened
  int twin_folder = -1;
  PathString twin_path;
  std::size_t twin_name_at = 0;
  std::unique_ptr<fs::ReadStream> twin;
  platform::FileInfo twin_before_claim;

  // What the long work made: a temporary name in target_folder (a move's copy on another file
  // system) or in copy_folder (a link or reflink).
  int target_folder = -1;
  PathString target_name;  // a move's wanted name in target_folder
  PathString temporary;
  bool across_file_systems = false;
  PathString claimed;  // the private name the file holds once claimed
};

CheckedAct::CheckedAct(platform::FileSystem& fs, ActionKind action, const ActionOptions& options)
    : fs_(fs), action_(action), options_(options), comparer_(fs) {}

CheckedAct::~CheckedAct() = default;

void CheckedAct::Release() { held_.reset(); }

std::string CheckedAct::Check(const Group& group, const PlannedFile& item, std::size_t* kept,
                              int* error, const std::atomic<bool>* stop) {
  Release();
  held_ = std::make_unique<Held>(fs_);
  Held& h = *held_;
  const GroupFile& file = group.files[item.file];
  const engine::ListedAs listed = ListedOf(file);
  if (int e = fs_.OpenFolderToAct(FolderOf(file.path), &h.copy_folder); e != 0) {
    *error = e;
    return e == ENOENT ? std::string(kReasonGone) : "cannot be read: " + ErrorText(e);
  }
  h.copy_name = file.path.substr(NameAt(file.path));
  engine::ReadProblem problem;
  h.copy = engine::OpenAsListed(fs_, file.path, &listed, &problem,
                                {h.copy_folder, NameAt(file.path)});
  if (!h.copy) {
    *error = problem.error;
    return ProblemText(problem);
  }
  h.copy_opened = h.copy->Info();
  TwinFindings findings;
  for (std::size_t k : item.kept) {
    const GroupFile& twin = group.files[k];
    const engine::ListedAs twin_listed = ListedOf(twin);
    fs_.CloseDescriptor(h.twin_folder);
    h.twin_folder = -1;
    h.twin.reset();
    if (int e = fs_.OpenFolderToAct(FolderOf(twin.path), &h.twin_folder); e != 0) {
      findings.Failed({engine::NotCheckedReason::kCannotOpen, e});
      continue;
    }
    h.twin = engine::OpenAsListed(fs_, twin.path, &twin_listed, &problem,
                                  {h.twin_folder, NameAt(twin.path)});
    if (!h.twin) {
      findings.Failed(problem);
      continue;
    }
    const engine::CompareResult result =
        comparer_.CompareOpen(*h.copy, &listed, *h.twin, &twin_listed, stop);
    switch (result.outcome) {
      case engine::CompareOutcome::kEqual:
        *kept = k;
        *error = 0;
        h.twin_path = twin.path;
        h.twin_name_at = NameAt(twin.path);
        return {};
      case engine::CompareOutcome::kFirstFailed:
        *error = result.error;
        Release();
        return ProblemText({result.reason, result.error});
      case engine::CompareOutcome::kStopped:
        Release();
        return std::string(kReasonStopped);
      case engine::CompareOutcome::kDifferent:
        // Both are as listed yet differ. A twin rewritten with its size and time put back
        // shows only in its change time; without that, the file acted on is what changed.
        // Another kept twin may still match.
        findings.Differs(ChangeTimeAsFound(twin, h.twin->Info().changed, own_changes_));
        break;
      case engine::CompareOutcome::kSecondFailed:
        findings.Failed({result.reason, result.error});
        break;
    }
  }
  Release();
  *error = findings.Error();
  return findings.Reason();
}

// Step 2: what takes long, done while the file still has its name, so the claim that follows
// is short. A move's copy comes from the compared descriptor; a link or reflink from the twin's.
int CheckedAct::Prepare(const GroupFile& file, std::string* refusal) {
  Held& h = *held_;
  const int copy_fd = h.copy->Descriptor();
  const int twin_fd = h.twin->Descriptor();
  if (copy_fd < 0 || twin_fd < 0) return EBADF;
  switch (action_) {
    case ActionKind::kTrash:
    case ActionKind::kDelete:
    case ActionKind::kCopy:
      return 0;
    case ActionKind::kMove: {
      const PathString target = TargetFor(file, options_);
      const PathString folder = FolderOf(target);
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      if (int e = fs_.OpenFolderToAct(folder, &h.target_folder); e != 0) return e;
      h.target_name = target.substr(NameAt(target));
      platform::FileInfo there;
      if (int e = fs_.StatOpen(h.target_folder, false, &there); e != 0) return e;
      h.across_file_systems = there.id.dev != h.copy_opened.id.dev;
      return h.across_file_systems ? CopyAcross() : 0;
    }
    case ActionKind::kLink:
    case ActionKind::kReflink: {
      struct stat file_st {}, twin_st {};
      if (::fstat(copy_fd, &file_st) != 0 || ::fstat(twin_fd, &twin_st) != 0) return errno;
      if (file_st.st_dev != twin_st.st_dev) {
        *refusal = kReasonOtherFileSystem;
        return -1;
      }
      const bool same_owner_and_mode = file_st.st_uid == twin_st.st_uid &&
                                       file_st.st_gid == twin_st.st_gid &&
                                       (file_st.st_mode & 07777) == (twin_st.st_mode & 07777);
      // Across owners a reflink is fine (it gets the file's own owner and mode); a hard link is
      // not.
      if (action_ == ActionKind::kLink && !same_owner_and_mode) {
        *refusal = kReasonOwnerOrMode;
        return -1;
      }
      if (action_ == ActionKind::kLink) {
        return MakeTemporary([&](const PathString& name) {
          return fs_.LinkOpenFile(twin_fd, h.copy_folder, name);
        });
      }
      int out = -1;
      int e = MakeTemporary([&](const PathString& name) {
        return fs_.CreateIn(h.copy_folder, name, &out);
      });
      if (e != 0) return e;
      e = fs_.CloneData(twin_fd, out);
      if (e == EOPNOTSUPP || e == ENOTTY || e == EINVAL || e == EXDEV) {
        *refusal = kReasonNoReflink;
      }
      if (e == 0) e = fs_.CopyAttributes(copy_fd, out);
      if (e == 0) e = fs_.SyncDescriptor(out);
      fs_.CloseDescriptor(out);
      return e;
    }
  }
  return EINVAL;
}

// A move to another file system: the copy is made from the compared descriptor into a
// temporary file of ours in the target folder, and made durable.
int CheckedAct::CopyAcross() {
  Held& h = *held_;
  const int copy_fd = h.copy->Descriptor();
  int out = -1;
  int e = MakeTemporary([&](const PathString& name) {
    return fs_.CreateIn(h.target_folder, name, &out);
  });
  if (e != 0) return e;
  e = fs_.CopyData(copy_fd, out);
  // The owner too, where we may give it; without that right the copy is the mover's.
  if (e == 0) {
    const int owner = fs_.CopyAttributes(copy_fd, out);
    if (owner != 0 && owner != EPERM) e = owner;
  }
  if (e == 0) e = fs_.SyncDescriptor(out);
  fs_.CloseDescriptor(out);
  return e;
}

// Makes something of ours under a fresh temporary name: make gets the name and answers 0 or an
// errno value, EEXIST for a name that is taken.
int CheckedAct::MakeTemporary(const std::function<int(const PathString&)>& make) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const PathString name = fs::TemporaryName(held_->copy_name);
    const int e = make(name);
    if (e == EEXIST) continue;
    if (e == 0) held_->temporary = name;
    return e;
  }
  return EEXIST;
}

void CheckedAct::UndoPrepare() {
  Held& h = *held_;
  if (h.temporary.empty()) return;
  const int folder = h.across_file_systems ? h.target_folder : h.copy_folder;
  fs_.RemoveIn(folder, h.temporary);
  h.temporary.clear();
}

// Renames to a name that must be free, never replacing what is there: EEXIST when it is taken.
// NFS and FUSE servers without rename2 refuse RENAME_NOREPLACE; there the name is checked free
// just before a plain rename, and something made under it between the look and the rename would
// be replaced. The names given here are random, or the file's own name that its claim freed.
int CheckedAct::RenameFree(int from_folder, const PathString& from, int to_folder,
                           const PathString& to) {
  int e = fs_.RenameNoReplaceIn(from_folder, from, to_folder, to);
  if (e != EINVAL) return e;
  platform::FileInfo taken;
  e = fs_.StatIn(to_folder, to, &taken);
  if (e == 0) return EEXIST;
  if (e != ENOENT) return e;
  return fs_.RenameIn(from_folder, from, to_folder, to);
}

// Step 3: the file's name becomes a private one, which must then hold the compared file,
// unchanged since it was opened.
int CheckedAct::Claim(std::string* refusal) {
  Held& h = *held_;
  platform::FileInfo now;
  if (int e = fs_.StatOpen(h.copy->Descriptor(), false, &now); e != 0) return e;
  // The rename moves the change time itself, so this is the last look at it: a write between
  // this look and the rename, microseconds, is the window left.
  if (now.changed != h.copy_opened.changed || now.size != h.copy_opened.size ||
      now.modified != h.copy_opened.modified) {
    *refusal = kReasonChanged;
    return -1;
  }
  // The twin's status before the claim, to see whether the claim moved it (step 4). Taken
  // after the long work: a link made to the twin moves its change time too.
  if (int e = fs_.StatOpen(h.twin->Descriptor(), true, &h.twin_before_claim); e != 0) {
    *refusal = "its kept copy cannot be read: " + ErrorText(e);
    return e;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const PathString claimed = fs::ClaimName(h.copy_name);
    int e = RenameFree(h.copy_folder, h.copy_name, h.copy_folder, claimed);
    if (e == EEXIST) continue;
    if (e == ENOENT) {
      *refusal = kReasonGone;
      return -1;
    }
    if (e != 0) return e;
    h.claimed = claimed;
    platform::FileInfo holds;
    e = fs_.StatIn(h.copy_folder, claimed, &holds);
    if (e == 0 && SameFile(holds, h.copy_opened)) return 0;
    // The name held another file by the time it was claimed: it goes back untouched.
    *refusal = kReasonChanged;
    Unclaim(h.copy_name, refusal);
    return -1;
  }
  return EEXIST;
}

// Gives the claimed file its name back; where that name was taken meanwhile, a visible one
// beside it, named in *refusal.
void CheckedAct::Unclaim(const PathString& name, std::string* refusal) {
  Held& h = *held_;
  if (h.claimed.empty()) return;
  for (int number = 0; number <= kMaxCollisionNumber; ++number) {
    PathString back = name;
    if (number > 0) back = NumberedName(name + " (twinsift-kept)", number);
    const int e = RenameFree(h.copy_folder, h.claimed, h.copy_folder, back);
    if (e == EEXIST) continue;
    if (e == 0) {
      h.claimed.clear();
      if (number > 0) *refusal += "; its name was taken meanwhile, so it was left as " + back;
      return;
    }
    *refusal += "; it was left as " + h.claimed + " (" + ErrorText(e) + ")";
    return;
  }
}

// Step 4: with the file claimed, the twin must still be apart from it. Through two mounts of
// one folder the twin's name would no longer open, or would open a file whose status moved with
// the claim's rename. A name lookup alone can be fooled by a FUSE server that keeps a handle per
// file, so the twin's own descriptor is asked too, of the server itself.
int CheckedAct::CheckTwinStillApart(std::string* refusal) {
  Held& h = *held_;
  int error = 0;
  auto again = fs::ReadStream::Open(fs_, h.twin_folder, h.twin_path, h.twin_name_at, &error);
  if (!again) {
    *refusal = error == ENOENT ? std::string(kReasonSameFile) : std::string(kReasonKeptChanged);
    return -1;
  }
  if (again->Info().id != h.twin->Info().id) {
    *refusal = kReasonKeptChanged;
    return -1;
  }
  platform::FileInfo after;
  if (int e = fs_.StatOpen(h.twin->Descriptor(), true, &after); e != 0) {
    *refusal = "its kept copy cannot be read: " + ErrorText(e);
    return e;
  }
  if (after.changed != h.twin_before_claim.changed || after.links != h.twin_before_claim.links) {
    *refusal = kReasonSameFile;
    return -1;
  }
  return 0;
}

// Step 5: the claimed name is the only one acted on.
int CheckedAct::Finish(const GroupFile& file, PathString* placed, std::string* refusal) {
  Held& h = *held_;
  switch (action_) {
    case ActionKind::kDelete:
      return fs_.RemoveIn(h.copy_folder, h.claimed);
    case ActionKind::kTrash:
      return fs_.TrashIn(h.copy_folder, h.claimed, file.path);
    case ActionKind::kCopy:
      return EINVAL;
    case ActionKind::kMove: {
      const int from_folder = h.across_file_systems ? h.target_folder : h.copy_folder;
      const PathString& from = h.across_file_systems ? h.temporary : h.claimed;
      for (int number = 1; number <= kMaxCollisionNumber; ++number) {
        const PathString name = NumberedName(h.target_name, number);
        int e = RenameFree(from_folder, from, h.target_folder, name);
        if (e == EEXIST) continue;
        if (e != 0) return e;
        const PathString folder = FolderOf(TargetFor(file, options_));
        *placed = (folder == "/" ? PathString() : folder) + "/" + name;
        if (!h.across_file_systems) {
          h.claimed.clear();
          return 0;
        }
        h.temporary.clear();
        // The copy is in place and durable before the source goes.
        e = fs_.SyncDescriptor(h.target_folder);
        if (e == 0) e = fs_.RemoveIn(h.copy_folder, h.claimed);
        if (e != 0) {
          // The source is still there, so taking the copy back loses nothing.
          fs_.RemoveIn(h.target_folder, name);
          placed->clear();
          return e;
        }
        h.claimed.clear();
        return 0;
      }
      return EEXIST;
    }
    case ActionKind::kLink:
    case ActionKind::kReflink: {
      // The name is free now: the replacement takes it, never anything else.
      int e = RenameFree(h.copy_folder, h.temporary, h.copy_folder, h.copy_name);
      if (e == EEXIST) {
        *refusal = "its name was taken while it was replaced";
        return -1;
      }
      if (e != 0) return e;
      h.temporary.clear();
      // Fails only if the folder changed under us; the claimed copy then stays, named.
      e = fs_.RemoveIn(h.copy_folder, h.claimed);
      if (e != 0) {
        *refusal = "replaced, but its old copy stays as " + h.claimed + ": " + ErrorText(e);
        h.claimed.clear();
        return e;
      }
      h.claimed.clear();
      return 0;
    }
  }
  return EINVAL;
}

int CheckedAct::Act(const GroupFile& file, PathString* placed, std::string* refusal) {
  if (!held_ || !held_->copy || !held_->twin) return EBADF;
  int error = Prepare(file, refusal);
  for (int round = 0; round < 2; ++round) {
    if (error == 0) error = Claim(refusal);
    if (error == 0) error = CheckTwinStillApart(refusal);
    if (error == 0) error = Finish(file, placed, refusal);
    if (error == EXDEV && action_ == ActionKind::kMove && !held_->across_file_systems) {
      // One file system reached through two mounts: rename cannot cross them, so the file is
      // given its name back and copied as to another file system.
      Unclaim(held_->copy_name, refusal);
      if (!held_->claimed.empty() || !refusal->empty()) break;
      held_->across_file_systems = true;
      error = CopyAcross();
      continue;
    }
    break;
  }
  if (error != 0) {
    if (refusal->empty() && error > 0) *refusal = ErrorText(error);
    Unclaim(held_->copy_name, refusal);
    UndoPrepare();
  } else if (platform::FileInfo twin_now;
             fs_.StatOpen(held_->twin->Descriptor(), false, &twin_now) == 0 &&
             twin_now.id == held_->twin->Info().id) {
    // A link made to the twin moved its change time: that is no change for the next file
    // checked against it.
    own_changes_[twin_now.id] = twin_now.changed;
  }
  Release();
  return error;
}

}  // namespace twinsift::fileops::internal
