#include "shell/action_runner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "fileops/action_dialogs.h"
#include "shell/prompts.h"

namespace twinsift::shell {

namespace {

// How often the window's thread looks for a question, the progress and the end of the run.
constexpr int kLookMs = 30;

// The action core's side of the run. A question is left here by the worker, which then waits;
// the window's thread picks it up on its clock, asks it, and hands the answer back. Everything
// between the two threads passes through this object's lock.
class WorkerUi : public fileops::ActionUi {
 public:
  WorkerUi(Prompts& prompts, fileops::ActionKind action) : prompts_(prompts), action_(action) {}

  // ---- On the worker ----
  fileops::ErrorChoice OnSkip(const fileops::Outcome& outcome) override {
    return Ask<fileops::ErrorChoice>([&] { return prompts_.AskOnSkip(action_, outcome); });
  }
  fileops::Confirmation Confirm(const fileops::Outcome& outcome) override {
    return Ask<fileops::Confirmation>([&] { return prompts_.Confirm(action_, outcome); });
  }
  void Progress(std::size_t done, std::size_t total) override {
    std::lock_guard lock(mutex_);
    done_ = done;
    total_ = total;
  }
  void Finished() {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }

  // ---- On the window's thread ----
  // Asks the waiting question, if there is one and none is open yet (the clock also ticks
  // while a question's own window runs).
  void AnswerWaiting(fileops::ActionProgressDialog& dialog) {
    std::function<void()> question;
    {
      std::lock_guard lock(mutex_);
      if (!waiting_ || asking_) return;
      question = waiting_;
      asking_ = true;
    }
    // One window at a time takes the person's clicks: the question, then the progress.
    const bool shown = dialog.isVisible();
    dialog.hide();
    question();
    if (shown && !dialog.StopAsked()) dialog.show();
    {
      std::lock_guard lock(mutex_);
      waiting_ = nullptr;
      asking_ = false;
    }
    answered_.notify_one();
  }
  bool IsFinished() {
    std::lock_guard lock(mutex_);
    return finished_;
  }
  std::pair<std::size_t, std::size_t> Count() {
    std::lock_guard lock(mutex_);
    return {done_, total_};
  }

 private:
  template <typename Answer, typename Question>
  Answer Ask(Question question) {
    Answer answer{};
    std::unique_lock lock(mutex_);
    waiting_ = [&] { answer = question(); };
    answered_.wait(lock, [this] { return !waiting_; });
    return answer;
  }

  Prompts& prompts_;
  const fileops::ActionKind action_;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::function<void()> waiting_;  // the question the worker waits on
  bool asking_ = false;            // its window is open
  std::size_t done_ = 0;
  std::size_t total_ = 0;
  bool finished_ = false;
};

}  // namespace

fileops::ActionReport ActionRunner::Run(Prompts& prompts,
                                        const std::vector<fileops::Group>& groups,
                                        const fileops::Plan& plan,
                                        const fileops::ActionOptions& options,
                                        platform::FileSystem& fs) {
  running_ = true;
  stop_ = false;
  fileops::ActionProgressDialog dialog(owner_);
  QObject::connect(&dialog, &fileops::ActionProgressDialog::stopAsked, [this] { stop_ = true; });
  WorkerUi ui(prompts, plan.action);
  dialog.ShowCount(0, plan.files.size());

  QEventLoop loop;
  QTimer clock;
  clock.setInterval(kLookMs);
  QObject::connect(&clock, &QTimer::timeout, &dialog, [&] {
    const auto [done, total] = ui.Count();
    if (total > 0) dialog.ShowCount(done, total);
    if (ui.IsFinished()) loop.quit();
    ui.AnswerWaiting(dialog);
  });
  clock.start();
  // Shown at once and window-modal, so nothing in the window can change the result under the
  // run; a question hides it while it is open.
  dialog.show();

  fileops::ActionReport report;
  std::thread worker([&] {
    report = fileops::Execute(groups, plan, options, ui, fs, &stop_);
    ui.Finished();
  });
  loop.exec();
  // An application quitting ends every event loop: the run is asked to stop, and its last
  // question is still answered, before the worker is joined.
  if (!ui.IsFinished()) {
    stop_ = true;
    while (!ui.IsFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  worker.join();
  clock.stop();
  dialog.hide();
  running_ = false;
  return report;
}

}  // namespace twinsift::shell
