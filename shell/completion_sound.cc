#include "shell/completion_sound.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>

namespace twinsift::shell {

CompletionSound::CompletionSound() = default;

CompletionSound::~CompletionSound() = default;

QUrl CompletionSound::Source() {
  return QUrl(QStringLiteral("qrc:/sounds/FINISH.wav"));
}

void CompletionSound::Play() {
  // Without an output device there is nothing to play on; asking the effect anyway only
  // produces warnings.
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return;
  if (!effect_) {
    // Made on first use, so a program that never plays keeps no audio stream open.
    effect_ = std::make_unique<QSoundEffect>(device);
    effect_->setSource(Source());
  } else if (effect_->audioDevice() != device) {
    // The user may have switched outputs since the last search.
    effect_->setAudioDevice(device);
  }
  // Starts once the sample is loaded when it is not yet; never waits for the sound.
  effect_->play();
}

}  // namespace twinsift::shell
