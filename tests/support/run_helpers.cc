#include "run_helpers.h"

#include <gtest/gtest.h>

namespace twinsift::testing {

namespace {

using Clock = std::chrono::steady_clock;

engine::DriverEvent DriveUntil(engine::SearchRun& run, Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    run.WaitForHandover(std::chrono::milliseconds(20));
    const engine::DriverEvent event = run.Advance();
    if (event != engine::DriverEvent::kNone) return event;
  }
  ADD_FAILURE() << "the run reached no event within " << kRunTimeLimit.count() << " seconds";
  run.Abort();
  return engine::DriverEvent::kNone;
}

}  // namespace

engine::CriteriaRow Row(const engine::PathString& folder, bool subfolders) {
  engine::CriteriaRow row;
  row.folder = folder;
  row.sub_folders = subfolders;
  return row;
}

engine::DriverEvent RunToEnd(engine::SearchRun& run, std::vector<engine::CriteriaRow> rows,
                             const engine::RunOptions& options) {
  EXPECT_TRUE(run.Start(std::move(rows), options));
  const Clock::time_point deadline = Clock::now() + kRunTimeLimit;
  engine::DriverEvent event;
  while ((event = DriveUntil(run, deadline)) == engine::DriverEvent::kCompareStarted) {
  }
  return event;
}

engine::DriverEvent DriveUntilEvent(engine::SearchRun& run) {
  return DriveUntil(run, Clock::now() + kRunTimeLimit);
}

std::map<std::int64_t, std::set<engine::PathString>> Groups(const engine::SearchRun& run) {
  std::map<std::int64_t, std::set<engine::PathString>> groups;
  for (const auto& rcd : run.Duplicates()) groups[rcd.Group].insert(rcd.Folder + rcd.FileName);
  return groups;
}

}  // namespace twinsift::testing
