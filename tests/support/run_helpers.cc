/*
 * Hands a search callbacks that record what it reports, and lets the test thread block until a
 * phase or the end has come. The callbacks write under one mutex and, for phases and the end,
 * signal the condition variable that both waits sleep on. RunToEnd joins the steps: it starts the
 * search with fresh callbacks, waits, then moves the result out, or aborts the search on a
 * timeout.
 */
#include "run_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace twinsift::testing {

engine::CriteriaRow Row(const engine::PathString& folder, bool subfolders) {
  engine::CriteriaRow row;
  row.folder = folder;
  row.sub_folders = subfolders;
  return row;
}

// Clears the record of an earlier run first, so one object can serve several searches in turn. The
// callbacks hold this, so the object must outlive their use.
engine::SearchCallbacks SearchEvents::Callbacks(std::chrono::milliseconds interval) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    phases_.clear();
    ended_ = false;
    result_.reset();
    last_progress_.reset();
  }
  engine::SearchCallbacks callbacks;
  callbacks.progress_interval = interval;
  callbacks.phase_changed = [this](engine::SearchPhase phase) {
    std::lock_guard<std::mutex> lock(mutex_);
    phases_.push_back(phase);
    changed_.notify_all();
  };
  // Progress signals no one, since the waits look at phases_ and ended_ alone.
  callbacks.progressed = [this](const engine::ProgressValues& values) {
    std::lock_guard<std::mutex> lock(mutex_);
    last_progress_ = values;
  };
  callbacks.finished = [this](std::optional<engine::SearchResult> result) {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = std::move(result);
    ended_ = true;
    changed_.notify_all();
  };
  return callbacks;
}

bool SearchEvents::WaitForEnd() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (changed_.wait_for(lock, kRunTimeLimit, [this] { return ended_; })) return true;
  ADD_FAILURE() << "the search did not end within " << kRunTimeLimit.count() << " seconds";
  return false;
}

// Looks through the whole history, so a phase already passed counts at once. Running out of time
// adds no test failure here, unlike in WaitForEnd.
bool SearchEvents::WaitForPhase(engine::SearchPhase phase) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, kRunTimeLimit, [&] {
    return std::find(phases_.begin(), phases_.end(), phase) != phases_.end();
  });
}

std::vector<engine::SearchPhase> SearchEvents::Phases() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return phases_;
}

std::optional<engine::ProgressValues> SearchEvents::LastProgress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_progress_;
}

bool SearchEvents::Ended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_;
}

std::optional<engine::SearchResult> RunToEnd(engine::Search& search,
                                             std::vector<engine::CriteriaRow> rows,
                                             const engine::RunOptions& options) {
  SearchEvents events;
  // EXPECT_TRUE does not leave the function, so a refused start is noted and the wait still
  // follows.
  EXPECT_TRUE(search.Start(std::move(rows), options, events.Callbacks()));
  if (!events.WaitForEnd()) {
    search.Abort();
    return std::nullopt;
  }
  return std::move(events.Result());
}

std::map<std::int64_t, std::set<engine::PathString>> Groups(const engine::SearchResult& result) {
  std::map<std::int64_t, std::set<engine::PathString>> groups;
  for (const auto& file : result.files) groups[file.group].insert(file.Path());
  return groups;
}

}  // namespace twinsift::testing
