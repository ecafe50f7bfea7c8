#include "run_helpers.h"

#include <gtest/gtest.h>

namespace twinsift::testing {

engine::CriteriaRow Row(const engine::PathString& folder, bool subfolders) {
  engine::CriteriaRow row;
  row.folder = folder;
  row.sub_folders = subfolders;
  return row;
}

engine::DriverEvent RunToEnd(engine::SearchRun& run, std::vector<engine::CriteriaRow> rows,
                             const engine::RunOptions& options) {
  EXPECT_TRUE(run.Start(std::move(rows), options));
  for (int spins = 0; spins < 600'000; ++spins) {
    run.WaitForHandover(std::chrono::milliseconds(50));
    engine::DriverEvent event;
    while ((event = run.Advance()) == engine::DriverEvent::kCompareStarted) {
    }
    if (event != engine::DriverEvent::kNone) return event;
  }
  ADD_FAILURE() << "the run never ended";
  return engine::DriverEvent::kNone;
}

std::map<std::int64_t, std::set<engine::PathString>> Groups(const engine::SearchRun& run) {
  std::map<std::int64_t, std::set<engine::PathString>> groups;
  for (const auto& rcd : run.Duplicates()) groups[rcd.Group].insert(rcd.Folder + rcd.FileName);
  return groups;
}

}  // namespace twinsift::testing
