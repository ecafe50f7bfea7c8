// Running a whole search from a test, the way the window's driver timer does.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/search_run.h"

namespace twinsift::testing {

// The longest a test waits for a run. A run that takes longer fails the test and is aborted,
// so a hang shows as a failure instead of a test that never ends.
#ifdef _WIN32
// Under Wine every file call costs far more: the largest trees of the tests need a minute.
inline constexpr std::chrono::seconds kRunTimeLimit{180};
#else
inline constexpr std::chrono::seconds kRunTimeLimit{10};
#endif

engine::CriteriaRow Row(const engine::PathString& folder, bool subfolders = true);

// Starts the run and drives it to its end; returns the last event (kCompleted or kCancelled),
// or kNone when the run did not end within kRunTimeLimit.
engine::DriverEvent RunToEnd(engine::SearchRun& run, std::vector<engine::CriteriaRow> rows,
                             const engine::RunOptions& options = {});

// Drives a started run to its next event; kNone when none came within kRunTimeLimit.
engine::DriverEvent DriveUntilEvent(engine::SearchRun& run);

// The groups of the result as sets of full paths, keyed by group number.
std::map<std::int64_t, std::set<engine::PathString>> Groups(const engine::SearchRun& run);

}  // namespace twinsift::testing
