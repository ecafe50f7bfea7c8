// Running a whole search from a test, the way the window's driver timer does.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/search_run.h"

namespace twinsift::testing {

engine::CriteriaRow Row(const engine::PathString& folder, bool subfolders = true);

// Starts the run and drives it to its end; returns the last event (kCompleted or kCancelled).
engine::DriverEvent RunToEnd(engine::SearchRun& run, std::vector<engine::CriteriaRow> rows,
                             const engine::RunOptions& options = {});

// The groups of the result as sets of full paths, keyed by group number.
std::map<std::int64_t, std::set<engine::PathString>> Groups(const engine::SearchRun& run);

}  // namespace twinsift::testing
