// The texts of the status bar while a search runs (the scan spinner, the counts, the bytes
// read and the elapsed time) and the field that shows as much of a text as fits.
#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

#include "engine/search.h"

namespace twinsift::shell {

// The spinner turns through "--", "\", "|", "/" and goes on where the previous run left it.
class Spinner {
 public:
  // Advances one step and returns the scan message with the new glyph.
  QString Tick();
  std::uint8_t Step() const { return step_; }

 private:
  std::uint8_t step_ = 0;  // 0 only before the first tick
};

// "hh:nn:ss.zz" of a duration: hundredths, hours modulo 24.
QString ElapsedText(std::int64_t milliseconds);
// Panel 2 while running and after completion.
QString ElapsedPanelText(std::int64_t milliseconds);
QString DonePanelText(std::int64_t milliseconds);

// The comparing phase's time left at its average speed so far; none while too little is done
// to tell.
std::optional<std::chrono::seconds> CompareTimeLeft(std::chrono::milliseconds elapsed,
                                                    std::int64_t bytes_done,
                                                    std::int64_t bytes_total);
// "about 40 s left", "about 3 min left", "about 2 h left", "about 2 h 5 min left".
QString TimeLeftText(std::chrono::seconds left);

// Panel 0 during the compare phase: "Searching of Files 4 in 10 of size 1.95KB (40.0%)" in the
// locale's numbers, as of the last size group done (live counts before the first); empty while
// the files are sorted.
QString CompareCountText(const engine::ProgressValues& values, const QLocale& locale);
// The field beside the bar: "2.00MB of 4.00MB read, about 10 s left", without the time left
// while it is not known; empty when there is nothing to read or nothing counted yet.
QString CompareReadText(const engine::ProgressValues& values, const QLocale& locale,
                        std::optional<std::chrono::seconds> left = std::nullopt);

// `text` as it fits in `width` pixels: a closing part in brackets (the percentage, a size)
// stays whole and what stands before it gives way in the middle.
QString FittedStatusText(const QString& text, const QFontMetrics& metrics, int width);

// A field of the status bar that paints as much of its text as fits (see FittedStatusText);
// text() stays the whole text.
class StatusField : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;
  // What the field shows at its width now.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect TextRoom() const;
};

}  // namespace twinsift::shell
