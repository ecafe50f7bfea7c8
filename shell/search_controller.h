// Starts and stops searches for the window and turns what the search's thread tells into
// signals on the window's thread: the window only listens.
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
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
  // Each search has its number: what its threads queued before an Abort is dropped.
  void OnPhase(std::uint64_t serial, engine::SearchPhase phase);
  void OnFinished(std::uint64_t serial, std::optional<engine::SearchResult> result);

  std::unique_ptr<engine::Search> search_;
  std::uint64_t serial_ = 0;
  bool running_ = false;
  engine::SearchPhase phase_ = engine::SearchPhase::kIdle;
  engine::SearchResult result_;
  std::string key_warning_;
  bool key_replaced_ = false;
};

}  // namespace twinsift::shell
