// Running a whole search from a test and waiting for its end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/search.h"

namespace twinsift::testing {

// The longest a test waits for a search. One that takes longer fails the test and is aborted,
// so a hang shows as a failure instead of a test that never ends.
#ifdef _WIN32
// Under Wine every file call costs far more: the largest trees of the tests need a minute.
inline constexpr std::chrono::seconds kRunTimeLimit{180};
#else
inline constexpr std::chrono::seconds kRunTimeLimit{10};
#endif

engine::CriteriaRow Row(const engine::PathString& folder, bool subfolders = true);

// What a search told its caller, kept for a test to wait on and look at.
class SearchEvents {
 public:
  // Callbacks that record here; progress every interval.
  engine::SearchCallbacks Callbacks(
      std::chrono::milliseconds interval = std::chrono::milliseconds(250));
  // Waits for finished; false (with a test failure) when it did not come within kRunTimeLimit.
  bool WaitForEnd();
  // Waits until the search has told of the phase; false when it did not within kRunTimeLimit.
  bool WaitForPhase(engine::SearchPhase phase);

  std::vector<engine::SearchPhase> Phases() const;
  // The last progress told; a completed search tells its final counts last.
  std::optional<engine::ProgressValues> LastProgress() const;
  bool Ended() const;
  // The result, or none when the search was stopped.
  std::optional<engine::SearchResult>& Result() { return result_; }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<engine::SearchPhase> phases_;
  bool ended_ = false;
  std::optional<engine::SearchResult> result_;
  std::optional<engine::ProgressValues> last_progress_;
};

// Starts the search and waits for its end: the result, or none when it was stopped or did not
// end within kRunTimeLimit (then it is aborted and the test fails).
std::optional<engine::SearchResult> RunToEnd(engine::Search& search,
                                             std::vector<engine::CriteriaRow> rows,
                                             const engine::RunOptions& options = {});

// The groups of the result as sets of full paths, keyed by group number.
std::map<std::int64_t, std::set<engine::PathString>> Groups(const engine::SearchResult& result);

}  // namespace twinsift::testing
