// The chime that tells the user a search has completed.
#pragma once

#include <QUrl>
#include <memory>

class QSoundEffect;

namespace twinsift::shell {

class CompletionSound {
 public:
  CompletionSound();
  ~CompletionSound();

  CompletionSound(const CompletionSound&) = delete;
  CompletionSound& operator=(const CompletionSound&) = delete;

  // Starts the chime and returns at once; silent when the machine has no audio output.
  void Play();

  static QUrl Source();

 private:
  std::unique_ptr<QSoundEffect> effect_;
};

}  // namespace twinsift::shell
