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
  const std::uint64_t serial = ++serial_;
  // Everything the search tells comes from its own threads: it is queued to this thread.
  engine::SearchCallbacks callbacks;
  callbacks.progress_interval = std::chrono::milliseconds(kProgressInterval);
  callbacks.phase_changed = [this, serial](engine::SearchPhase phase) {
    QMetaObject::invokeMethod(
        this, [this, serial, phase] { OnPhase(serial, phase); }, Qt::QueuedConnection);
  };
  callbacks.progressed = [this, serial](const engine::ProgressValues& values) {
    QMetaObject::invokeMethod(
        this,
        [this, serial, values] {
          if (serial == serial_ && running_) emit progressed(values);
        },
        Qt::QueuedConnection);
  };
  callbacks.finished = [this, serial](std::optional<engine::SearchResult> result) {
    auto held = std::make_shared<std::optional<engine::SearchResult>>(std::move(result));
    QMetaObject::invokeMethod(
        this, [this, serial, held] { OnFinished(serial, std::move(*held)); }, Qt::QueuedConnection);
  };
  result_ = {};
  if (!search_->Start(std::move(rows), options, std::move(callbacks))) return false;
  running_ = true;
  phase_ = engine::SearchPhase::kListing;
  return true;
}

void SearchController::Stop() {
  search_->Cancel();
}

void SearchController::Abort() {
  search_->Abort();
  // Whatever the search queued before it was stopped belongs to no search now.
  ++serial_;
  running_ = false;
  phase_ = engine::SearchPhase::kIdle;
}

std::vector<engine::DuplicateFile> SearchController::TakeDuplicates() {
  std::vector<engine::DuplicateFile> records = std::move(result_.files);
  result_.files.clear();
  return records;
}

void SearchController::OnPhase(std::uint64_t serial, engine::SearchPhase phase) {
  if (serial != serial_ || !running_) return;
  phase_ = phase;
  if (phase == engine::SearchPhase::kSorting) emit listingEnded();
  if (phase == engine::SearchPhase::kComparing) emit compareStarted();
}

void SearchController::OnFinished(std::uint64_t serial,
                                  std::optional<engine::SearchResult> result) {
  if (serial != serial_ || !running_) return;
  running_ = false;
  phase_ = engine::SearchPhase::kIdle;
  if (!result) {
    emit cancelled();
    return;
  }
  result_ = std::move(*result);
  emit completed();
}

}  // namespace twinsift::shell
