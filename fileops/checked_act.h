// Acting on the very file that was checked (Linux and other POSIX systems).
//
// A file that is to go is opened, with a kept twin, by descriptor; the two are compared from
// those descriptors, and every later step goes through them and through descriptors of their
// folders, never through a name looked up again:
//   1. compare: both open without following links, as listed, equal byte for byte, unchanged
//      (change time included) from open to the end of the comparison;
//   2. the long work, before the file's name is touched: the copy to another file system is
//      taken from the compared descriptor, a link or reflink is made from the twin's descriptor
//      under a temporary name of ours;
//   3. claim: the file's name is renamed to a private name in its folder, which must then hold
//      the compared file, unchanged since step 1;
//   4. the twin's name must still open as the compared twin, and the twin's attributes, asked of
//      its file system afresh, must not have moved with the claim: else the two names were one
//      file reached through two mounts;
//   5. act on the private name only.
// A failure anywhere undoes the steps before it and gives the file its name back.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/compare.h"
#include "fileops/actions.h"

namespace twinsift::fileops::internal {

// The folder of a path ("." when it names none).
PathString FolderOf(const PathString& path);
// The target of a move or copy below the destination.
PathString TargetFor(const GroupFile& file, const ActionOptions& options);

// The change times a run's own acts gave the kept twins: a hard link made to a twin moves its
// change time, and a twin kept for several files must not look changed by the run itself.
using OwnChanges = std::map<platform::FileId, platform::FileTime>;

// The kept twin, whose size, time and identity were found as listed, still has the change time
// the search saw (or the one an act of this run gave it). True when the search did not know it.
bool ChangeTimeAsFound(const GroupFile& twin, const platform::FileTime& now, const OwnChanges& own);

// What the kept twins tried for one file showed, and the reason to give when none would do:
// "differs" only when a twin still as the search found it holds other bytes (so the file
// itself changed); "gone" only when every twin tried is gone.
class TwinFindings {
 public:
  // The bytes differ; twin_as_found as ChangeTimeAsFound says.
  void Differs(bool twin_as_found);
  // The twin could not be opened or read as listed.
  void Failed(const engine::ReadProblem& problem);
  std::string Reason() const;
  int Error() const;  // the system's error behind Reason, or 0

 private:
  bool differs_ = false;
  bool changed_ = false;
  int gone_ = 0;        // the error that said so
  int unreadable_ = 0;  // the error of the last twin that could not be read
};

#ifndef _WIN32
class CheckedAct {
 public:
  CheckedAct(platform::FileSystem& fs, ActionKind action, const ActionOptions& options);
  ~CheckedAct();
  CheckedAct(const CheckedAct&) = delete;
  CheckedAct& operator=(const CheckedAct&) = delete;

  // Step 1. Empty when the file may go, with *kept the twin it equals; otherwise why not.
  // Holds the two files and their folders open until Act or the next Check.
  std::string Check(const Group& group, const PlannedFile& item, std::size_t* kept, int* error,
                    const std::atomic<bool>* stop);
  // Steps 2 to 5 on what Check holds. 0, or an errno value (or -1) with *refusal saying why.
  int Act(const GroupFile& file, PathString* placed, std::string* refusal);

 private:
  struct Held;
  int Prepare(const GroupFile& file, std::string* refusal);
  int CopyAcross();
  int MakeTemporary(const std::function<int(const PathString&)>& make);
  int RenameFree(int from_folder, const PathString& from, int to_folder, const PathString& to);
  int Claim(std::string* refusal);
  int CheckTwinStillApart(std::string* refusal);
  int Finish(const GroupFile& file, PathString* placed, std::string* refusal);
  void Unclaim(const PathString& name, std::string* refusal);
  void UndoPrepare();
  void Release();

  platform::FileSystem& fs_;
  ActionKind action_;
  const ActionOptions& options_;
  engine::FileComparer comparer_;
  std::unique_ptr<Held> held_;
  OwnChanges own_changes_;
};
#endif

}  // namespace twinsift::fileops::internal
