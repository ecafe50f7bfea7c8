// The texts of the status bar while a search runs: the scan spinner and the elapsed time.
#pragma once

#include <QLocale>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

#include "engine/search_run.h"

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
// locale's numbers, as of the last size group done (live counts before the first), then the
// bytes read of those to read and the time left when known; empty while the files are sorted.
QString CompareProgressText(const engine::ProgressValues& values, const QLocale& locale,
                            std::optional<std::chrono::seconds> left = std::nullopt);

}  // namespace twinsift::shell
