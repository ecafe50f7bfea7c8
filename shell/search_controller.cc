#include "shell/search_controller.h"

#include "platform/hash_key.h"

namespace twinsift::shell {

SearchController::SearchController(platform::FileSystem& fs, QObject* parent)
    : QObject(parent), run_(std::make_unique<engine::SearchRun>(fs)) {
  driver_.setInterval(2);
  connect(&driver_, &QTimer::timeout, this, &SearchController::Advance);
  progress_.setInterval(kProgressInterval);
  connect(&progress_, &QTimer::timeout, this, [this] { emit progressed(run_->Progress()); });
}

SearchController::~SearchController() {
  run_->Abort();
}

bool SearchController::Start(std::vector<engine::CriteriaRow> rows,
                             const engine::RunOptions& options, bool remember_checksums) {
  if (rows.empty()) return false;
  // A stopped scan may still be finishing; it is of no further use.
  if (run_->Running()) Abort();
  platform::HashKey key;
  std::string key_error;
  key_warning_.clear();
  // A key that cannot be kept is still good for this run; only the next run gets another one.
  const bool key_kept = platform::LoadOrCreateHashKey(platform::DefaultHashKeyFile(), &key,
                                                      &key_error, &key_warning_);
  key_replaced_ = !key_warning_.empty();
  if (!key_kept && remember_checksums) key_warning_ = key_error + "; checksums are not remembered";
  run_->SetHashKey(key);
  // Entries made with a key of this run alone would be of no use to any later run.
  run_->SetHashCacheFile(remember_checksums && key_kept ? engine::DefaultHashCacheFile()
                                                        : engine::PathString());
  if (!run_->Start(std::move(rows), options)) return false;
  listing_ = true;
  driver_.start();
  progress_.start();
  return true;
}

void SearchController::Stop() {
  run_->Cancel();
}

void SearchController::Abort() {
  run_->Abort();
  StopTimers();
}

std::vector<engine::DuplicateFile> SearchController::TakeDuplicates() {
  std::vector<engine::DuplicateFile> records = std::move(run_->Duplicates());
  run_->Duplicates().clear();
  return records;
}

void SearchController::StopTimers() {
  driver_.stop();
  progress_.stop();
  listing_ = false;
}

void SearchController::Advance() {
  const engine::DriverEvent event = run_->Advance();
  // Every 2 ms: ask only the flag, not for a copy of the progress under its lock.
  if (listing_ && !run_->Scanning()) {
    listing_ = false;
    emit listingEnded();
  }
  switch (event) {
    case engine::DriverEvent::kNone:
      break;
    case engine::DriverEvent::kCompareStarted:
      emit compareStarted();
      break;
    case engine::DriverEvent::kCancelled:
      StopTimers();
      emit cancelled();
      break;
    case engine::DriverEvent::kCompleted:
      StopTimers();
      emit completed();
      break;
  }
}

}  // namespace twinsift::shell
