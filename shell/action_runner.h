// Runs an action's plan on a worker thread while the window stays responsive. The worker's
// questions come to the window's thread as queued requests and the worker waits for the
// answers; its progress shows in one dialog with Stop, hidden while a question is open so the
// two never compete for the person's clicks.
#pragma once

#include <atomic>
#include <vector>

#include "fileops/actions.h"

class QWidget;

namespace twinsift::shell {

class Prompts;

class ActionRunner {
 public:
  explicit ActionRunner(QWidget* owner) : owner_(owner) {}

  // Carries out the plan and returns when it has ended; the window's events go on meanwhile.
  // groups and plan must not change until then.
  // The questions go to prompts.
  fileops::ActionReport Run(Prompts& prompts, const std::vector<fileops::Group>& groups,
                            const fileops::Plan& plan, const fileops::ActionOptions& options,
                            platform::FileSystem& fs);

  bool Running() const { return running_; }
  // Asks the running plan to stop before its next file (a closing window does).
  void Stop() { stop_ = true; }

 private:
  QWidget* owner_;
  std::atomic<bool> stop_{false};
  bool running_ = false;
};

}  // namespace twinsift::shell
