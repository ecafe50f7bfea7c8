// "Validate a Group": compares each file of a group with the chosen one, byte for byte, on a
// worker thread, and reports each answer back on the window's thread.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/compare.h"
#include "platform/file_system.h"

namespace twinsift::results {

class GroupValidator : public QObject {
  Q_OBJECT

 public:
  struct Item {
    std::int64_t record = 0;  // the index of the file's record
    platform::PathString path;
  };

  explicit GroupValidator(platform::FileSystem& fs = platform::RealFileSystem(),
                          QObject* parent = nullptr);
  ~GroupValidator() override;

  // Compares every item with the reference file; a validation still going is stopped first.
  void Start(platform::PathString reference, std::vector<Item> items);
  // Stops within one block and waits for the worker. Answers not yet delivered are dropped, so
  // none arrives for records that are about to change.
  void Stop();
  bool Running() const { return running_; }

 signals:
  // Whether the record's file holds the same bytes as the reference file.
  void compared(std::int64_t record, bool same);
  void finished();

 private:
  struct Answer {
    std::uint64_t generation = 0;
    std::int64_t record = -1;  // -1: the validation is over
    bool same = false;
  };

  // On the window's thread: passes on what the worker has found so far.
  Q_INVOKABLE void DeliverAnswers();

  platform::FileSystem& fs_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  // Answers of an earlier validation are told apart by this number; the window's thread only.
  std::uint64_t generation_ = 0;
  bool running_ = false;
  // Handed from the worker under our own lock, so nothing depends on how the event queue orders
  // the two threads.
  std::mutex answers_mutex_;
  std::vector<Answer> answers_;
};

}  // namespace twinsift::results
