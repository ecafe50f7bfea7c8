/*
 * Compares files with a reference on a worker thread and emits the answers on the object's own
 * thread. The worker queues each answer under a mutex and posts DeliverAnswers, which empties the
 * queue. A generation number, raised by every Stop, marks answers of earlier runs as stale.
 */
#include "results/group_validator.h"

#include <QMetaObject>

namespace twinsift::results {

GroupValidator::GroupValidator(platform::FileSystem& fs, QObject* parent)
    : QObject(parent), fs_(fs) {}

GroupValidator::~GroupValidator() {
  Stop();
}

void GroupValidator::Start(platform::PathString reference, std::vector<Item> items) {
  Stop();
  // Cleared only after Stop has joined the old worker, which might otherwise miss its signal.
  stop_ = false;
  running_ = true;
  const std::uint64_t generation = generation_;
  worker_ =
      std::thread([this, generation, reference = std::move(reference), items = std::move(items)] {
        auto hand_over = [this](Answer answer) {
          {
            std::lock_guard<std::mutex> lock(answers_mutex_);
            answers_.push_back(answer);
          }
          QMetaObject::invokeMethod(this, "DeliverAnswers", Qt::QueuedConnection);
        };
        engine::FileComparer comparer(fs_);
        for (const Item& item : items) {
          if (stop_) break;
          const bool same = comparer.CompareFiles(item.path, reference, &stop_);
          // A comparison cut short by Stop is no answer.
          if (stop_) break;
          hand_over({generation, item.record, same});
        }
        // Sent after a stop too, but then its generation is old and finished is not emitted.
        hand_over({generation, -1, false});
      });
}

void GroupValidator::DeliverAnswers() {
  std::vector<Answer> answers;
  {
    // Swapped out so that the signals are emitted without holding the lock.
    std::lock_guard<std::mutex> lock(answers_mutex_);
    answers.swap(answers_);
  }
  for (const Answer& answer : answers) {
    if (answer.generation != generation_) continue;
    if (answer.record >= 0) {
      emit compared(answer.record, answer.same);
    } else {
      running_ = false;
      emit finished();
    }
  }
}

void GroupValidator::Stop() {
  ++generation_;
  stop_ = true;
  if (worker_.joinable()) worker_.join();
  running_ = false;
}

}  // namespace twinsift::results
