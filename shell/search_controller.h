// Starts and stops search runs for the window, drives the engine's phases and turns its
// progress into signals: the window only listens.
#pragma once

#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

#include "engine/search_run.h"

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
  bool Running() const { return run_->Running(); }

  // The run's counters and what it could not check; valid after completed.
  const engine::SearchRun& Run() const { return *run_; }
  // What was wrong with the kept hash key when the run started (replaced, or left alone and
  // not used); empty when nothing was.
  const std::string& KeyWarning() const { return key_warning_; }
  // The kept key was no good and a new one was made.
  bool KeyReplaced() const { return key_replaced_; }
  // The records of the completed run, handed over once: the run keeps none of them.
  std::vector<engine::DuplicateFile> TakeDuplicates();

  // Between two progress signals while a run goes on.
  static constexpr int kProgressInterval = 250;

 signals:
  // The scan has listed every file; the rest of the run reads them.
  void listingEnded();
  void compareStarted();
  void progressed(const engine::ProgressValues& values);
  void cancelled();
  void completed();

 private:
  // The phase driver, every 2 ms while a run goes on.
  void Advance();
  void StopTimers();

  std::unique_ptr<engine::SearchRun> run_;
  QTimer driver_;
  QTimer progress_;
  bool listing_ = false;
  std::string key_warning_;
  bool key_replaced_ = false;
};

}  // namespace twinsift::shell
