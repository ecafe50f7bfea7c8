// Starts and stops searches for the window and turns what the search's thread tells into
// signals on the window's thread: the window only listens.
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/search.h"

namespace twinsift::shell {

class SearchController : public QObject {
  Q_OBJECT

 public:
  explicit SearchController(platform::FileSystem& fs = platform::RealFileSystem(),
                            QObject* parent = nullptr);
  ~SearchController() override;

  // Starts a run over the rows, with the kept hash key (a fresh one for this run when it cannot
  // be kept). A run still finishing its scan after Stop is given up first. False, with nothing
  // started, when there is no row.
  // With remember_checksums, files unchanged since an earlier search are not read again for
  // their checksums.
  bool Start(std::vector<engine::CriteriaRow> rows, const engine::RunOptions& options,
             bool remember_checksums = false);
  // Stop: the scan finishes its rows, then the run ends without a result; cancelled follows.
  void Stop();
  // Ends any run at once and waits for its workers; no signal follows.
  void Abort();
  // From Start until cancelled or completed.
  bool Running() const { return running_; }
  // The phase the running search last told of.
  engine::SearchPhase Phase() const { return phase_; }

  // The result's counters and what it could not check; valid after completed.
  const engine::SearchResult& Result() const { return result_; }
  // What was wrong with the kept hash key when the run started (replaced, or left alone and
  // not used); empty when nothing was.
  const std::string& KeyWarning() const { return key_warning_; }
  // The kept key was no good and a new one was made.
  bool KeyReplaced() const { return key_replaced_; }
  // The records of the completed search, handed over once: the controller keeps none of them.
  std::vector<engine::DuplicateFile> TakeDuplicates();

  // Between two progress signals while a search goes on.
  static constexpr int kProgressInterval = 250;

 signals:
  // The scan has listed every file; the rest of the run reads them.
  void listingEnded();
  void compareStarted();
  void progressed(const engine::ProgressValues& values);
  void cancelled();
  void completed();

 private:
  // Takes up what was told, on this object's thread.
  Q_INVOKABLE void TakeTold();
  // What the search's threads told, in order, waiting for this object's thread. It passes
  // through a lock of the program's own; the wake-up is queued by name and carries nothing, so
  // every byte of it is handed over where ThreadSanitizer sees it.
  struct Told {
    enum class Kind { kPhase, kProgress, kFinished } kind;
    engine::SearchPhase phase = engine::SearchPhase::kIdle;
    engine::ProgressValues progress;
    std::optional<engine::SearchResult> result;
  };
  void Tell(Told told);
  void Take(Told& told);

  std::unique_ptr<engine::Search> search_;
  std::mutex told_mutex_;
  std::vector<Told> told_;
  bool running_ = false;
  std::uint64_t searches_ = 0;  // started so far
  engine::SearchPhase phase_ = engine::SearchPhase::kIdle;
  engine::SearchResult result_;
  std::string key_warning_;
  bool key_replaced_ = false;
};

}  // namespace twinsift::shell
