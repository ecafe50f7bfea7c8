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
  stop_ = false;
  running_ = true;
  const std::uint64_t generation = generation_;
  worker_ =
      std::thread([this, generation, reference = std::move(reference), items = std::move(items)] {
        engine::FileComparer comparer(fs_);
        for (const Item& item : items) {
          if (stop_) break;
          const bool same = comparer.CompareFiles(item.path, reference, &stop_);
          // A comparison cut short by Stop is no answer.
          if (stop_) break;
          QMetaObject::invokeMethod(
              this,
              [this, generation, record = item.record, same] {
                if (generation == generation_) emit compared(record, same);
              },
              Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
              if (generation != generation_) return;
              running_ = false;
              emit finished();
            },
            Qt::QueuedConnection);
      });
}

void GroupValidator::Stop() {
  ++generation_;
  stop_ = true;
  if (worker_.joinable()) worker_.join();
  running_ = false;
}

}  // namespace twinsift::results
