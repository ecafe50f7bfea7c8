#include "shell/search_controller.h"

#include <QMetaObject>
#include <chrono>

#include "platform/hash_key.h"

namespace twinsift::shell {

SearchController::SearchController(platform::FileSystem& fs, QObject* parent)
    : QObject(parent), search_(std::make_unique<engine::Search>(fs)) {}

SearchController::~SearchController() {
  search_->Abort();
}

bool SearchController::Start(std::vector<engine::CriteriaRow> rows,
                             const engine::RunOptions& options, bool remember_checksums) {
  if (rows.empty()) return false;
  // A stopped search may still be finishing its listing; it is of no further use.
  if (running_ || search_->Running()) Abort();
  platform::HashKey key;
  std::string key_error;
  key_warning_.clear();
  // A key that cannot be kept is still good for this search; only the next one gets another.
  const bool key_kept = platform::LoadOrCreateHashKey(platform::DefaultHashKeyFile(), &key,
                                                      &key_error, &key_warning_);
  key_replaced_ = !key_warning_.empty();
  if (!key_kept && remember_checksums) key_warning_ = key_error + "; checksums are not remembered";
  search_->SetHashKey(key);
  // Entries made with a key of this search alone would be of no use to any later search.
  search_->SetHashCacheFile(remember_checksums && key_kept ? engine::DefaultHashCacheFile()
                                                           : engine::PathString());
  // Everything the search tells comes from its own threads and is taken up on this one.
  engine::SearchCallbacks callbacks;
  callbacks.progress_interval = std::chrono::milliseconds(kProgressInterval);
  callbacks.phase_changed = [this](engine::SearchPhase phase) {
    Tell({Told::Kind::kPhase, phase, {}, std::nullopt});
  };
  callbacks.progressed = [this](const engine::ProgressValues& values) {
    Tell({Told::Kind::kProgress, engine::SearchPhase::kIdle, values, std::nullopt});
  };
  callbacks.finished = [this](std::optional<engine::SearchResult> result) {
    Tell({Told::Kind::kFinished, engine::SearchPhase::kIdle, {}, std::move(result)});
  };
  result_ = {};
  if (!search_->Start(std::move(rows), options, std::move(callbacks))) return false;
  running_ = true;
  ++searches_;
  phase_ = engine::SearchPhase::kListing;
  return true;
}

void SearchController::Stop() {
  search_->Cancel();
}

void SearchController::Abort() {
  search_->Abort();
  // Whatever the search told before it was stopped belongs to no search now.
  {
    std::lock_guard<std::mutex> lock(told_mutex_);
    told_.clear();
  }
  running_ = false;
  phase_ = engine::SearchPhase::kIdle;
}

std::vector<engine::DuplicateFile> SearchController::TakeDuplicates() {
  // The window's list still keeps whole records: they are made here, once.
  std::vector<engine::DuplicateFile> records = result_.files.ToVector();
  result_.files.clear();
  return records;
}

void SearchController::Tell(Told told) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(told_mutex_);
    wake = told_.empty();
    told_.push_back(std::move(told));
  }
  if (wake) QMetaObject::invokeMethod(this, "TakeTold", Qt::QueuedConnection);
}

void SearchController::TakeTold() {
  std::vector<Told> told;
  {
    std::lock_guard<std::mutex> lock(told_mutex_);
    told.swap(told_);
  }
  // A slot may stop this search, or start another, while these are taken.
  const std::uint64_t search = searches_;
  for (Told& t : told) {
    if (!running_ || searches_ != search) break;
    Take(t);
  }
}

void SearchController::Take(Told& told) {
  switch (told.kind) {
    case Told::Kind::kPhase:
      phase_ = told.phase;
      if (told.phase == engine::SearchPhase::kSorting) emit listingEnded();
      if (told.phase == engine::SearchPhase::kComparing) emit compareStarted();
      break;
    case Told::Kind::kProgress:
      emit progressed(told.progress);
      break;
    case Told::Kind::kFinished:
      running_ = false;
      phase_ = engine::SearchPhase::kIdle;
      if (!told.result) {
        emit cancelled();
      } else {
        result_ = std::move(*told.result);
        emit completed();
      }
      break;
  }
}

}  // namespace twinsift::shell
