#include "shell/action_runner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <future>
#include <thread>

#include "fileops/action_dialogs.h"
#include "shell/prompts.h"

namespace twinsift::shell {

namespace {

// The action core's side of the run, called on the worker. A question waits for its answer
// from the window's thread; progress is only numbers the window reads on its own clock.
class WorkerUi : public fileops::ActionUi {
 public:
  WorkerUi(QObject* window_thread, Prompts& prompts, fileops::ActionKind action,
           fileops::ActionProgressDialog& dialog)
      : window_thread_(window_thread), prompts_(prompts), action_(action), dialog_(dialog) {}

  fileops::ErrorChoice OnSkip(const fileops::Outcome& outcome) override {
    return Ask<fileops::ErrorChoice>([&] { return prompts_.AskOnSkip(action_, outcome); });
  }
  fileops::Confirmation Confirm(const fileops::Outcome& outcome) override {
    return Ask<fileops::Confirmation>([&] { return prompts_.Confirm(action_, outcome); });
  }
  void Progress(std::size_t done, std::size_t total) override {
    total_ = total;
    done_ = done;
  }

  std::size_t Done() const { return done_; }
  std::size_t Total() const { return total_; }

 private:
  template <typename Answer, typename Question>
  Answer Ask(Question question) {
    std::promise<Answer> answer;
    std::future<Answer> answered = answer.get_future();
    QMetaObject::invokeMethod(
        window_thread_,
        [&] {
          // One window at a time takes the person's clicks: the question, then the progress.
          const bool shown = dialog_.isVisible();
          dialog_.hide();
          answer.set_value(question());
          if (shown && !dialog_.StopAsked()) dialog_.show();
        },
        Qt::QueuedConnection);
    return answered.get();
  }

  QObject* window_thread_;
  Prompts& prompts_;
  const fileops::ActionKind action_;
  fileops::ActionProgressDialog& dialog_;
  std::atomic<std::size_t> done_{0};
  std::atomic<std::size_t> total_{0};
};

}  // namespace

fileops::ActionReport ActionRunner::Run(Prompts& prompts, const std::vector<fileops::Group>& groups,
                                        const fileops::Plan& plan,
                                        const fileops::ActionOptions& options,
                                        platform::FileSystem& fs) {
  running_ = true;
  stop_ = false;
  fileops::ActionProgressDialog dialog(owner_);
  QObject::connect(&dialog, &fileops::ActionProgressDialog::stopAsked, [this] { stop_ = true; });
  WorkerUi ui(&dialog, prompts, plan.action, dialog);
  dialog.ShowCount(0, plan.files.size());

  QEventLoop loop;
  std::atomic<bool> finished{false};
  QTimer clock;
  clock.setInterval(100);
  QObject::connect(&clock, &QTimer::timeout, &dialog,
                   [&] { dialog.ShowCount(ui.Done(), ui.Total()); });
  clock.start();
  // Shown at once and window-modal, so nothing in the window can change the result under the
  // run; a question hides it while it is open.
  dialog.show();

  fileops::ActionReport report;
  std::thread worker([&] {
    report = fileops::Execute(groups, plan, options, ui, fs, &stop_);
    finished = true;
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  // An application quitting ends every event loop: the run is asked to stop, and its last
  // question is still answered, before the worker is joined.
  loop.exec();
  if (!finished) {
    stop_ = true;
    while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  worker.join();
  clock.stop();
  dialog.hide();
  running_ = false;
  return report;
}

}  // namespace twinsift::shell
