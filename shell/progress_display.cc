/*
 * Turns the figures of a running search into status bar texts and paints them cut to the width of
 * their field. The elapsed and time-left functions work on plain durations, while the compare
 * texts take engine::ProgressValues and stay empty until there is a group to show. CompareTimeLeft
 * gives the optional estimate that CompareReadText can append through TimeLeftText. StatusField
 * shortens through FittedStatusText at each paint, so its stored text is never changed.
 */
#include "shell/progress_display.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QPainter>
#include <QStyle>

#include "fs/size_text.h"
#include "results/result_model.h"

namespace twinsift::shell {

namespace {

// The context of the status bar's texts while a search runs.
class ProgressTexts {
  Q_DECLARE_TR_FUNCTIONS(twinsift::shell::ProgressTexts)
};

}  // namespace

QString Spinner::Tick() {
  // The step goes 0, 1, 2, 3, 4 and then back to 1, so step_ - 1 is a valid glyph index from the
  // first tick on.
  step_ = step_ > 3 ? 1 : step_ + 1;
  static const char* const kGlyphs[] = {"--", "\\", "|", "/"};
  return ProgressTexts::tr("Loading List of Files ... %1").arg(QLatin1String(kGlyphs[step_ - 1]));
}

QString ElapsedText(std::int64_t milliseconds) {
  // A negative duration would put minus signs into the padded fields, so it counts as zero.
  if (milliseconds < 0) milliseconds = 0;
  // For 3723456 ms, ms is 456 and seconds is 3723, which gives 1 h, 62 % 60 = 2 min, 3 s and 45
  // hundredths: "01:02:03.45".
  const std::int64_t ms = milliseconds % 1000;
  const std::int64_t seconds = milliseconds / 1000;
  // Milliseconds are cut to hundredths, not rounded.
  return QStringLiteral("%1:%2:%3.%4")
      .arg(seconds / 3600 % 24, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'))
      .arg(ms / 10, 2, 10, QLatin1Char('0'));
}

QString ElapsedPanelText(std::int64_t milliseconds) {
  return ProgressTexts::tr("%1 elapsed.").arg(ElapsedText(milliseconds));
}

QString DonePanelText(std::int64_t milliseconds) {
  return ProgressTexts::tr("Done in %1.").arg(ElapsedText(milliseconds));
}

std::optional<std::chrono::seconds> CompareTimeLeft(std::chrono::milliseconds elapsed,
                                                    std::int64_t bytes_done,
                                                    std::int64_t bytes_total) {
  // The first moments say little about the speed: files just listed are often still cached.
  if (elapsed < std::chrono::seconds(2) || bytes_done <= 0 || bytes_total <= bytes_done) {
    // These guards also keep both divisions below from dividing by zero.
    return std::nullopt;
  }
  // Bytes per millisecond. With 4000000 bytes done in 2000 ms the rate is 2000; 5000000 bytes left
  // then take 2500 ms, which is rounded up to 3 s.
  const double rate = static_cast<double>(bytes_done) / static_cast<double>(elapsed.count());
  const double left_ms = static_cast<double>(bytes_total - bytes_done) / rate;
  return std::chrono::seconds(static_cast<std::int64_t>(std::ceil(left_ms / 1000.0)));
}

QString TimeLeftText(std::chrono::seconds left) {
  const std::int64_t s = left.count();
  // Zero or less is shown as 1 s, so the text never claims that no time is left.
  if (s < 60) return ProgressTexts::tr("about %1 s left").arg(std::max<std::int64_t>(s, 1));
  // Rounds to the nearest minute: 89 s gives 1, 90 s gives 2. The hour is tested after rounding,
  // so 3570 s becomes 60 minutes and reads "about 1 h left".
  const std::int64_t minutes = (s + 30) / 60;
  if (minutes < 60) return ProgressTexts::tr("about %1 min left").arg(minutes);
  if (minutes % 60 == 0) return ProgressTexts::tr("about %1 h left").arg(minutes / 60);
  return ProgressTexts::tr("about %1 h %2 min left").arg(minutes / 60).arg(minutes % 60);
}

QString CompareCountText(const engine::ProgressValues& values, const QLocale& locale) {
  const std::optional<engine::GroupProgress> g = engine::ShownGroupProgress(values);
  if (!g) return QString();  // still sorting: nothing to count yet
  return QString::fromStdString(fs::CompareProgressLine(g->done, g->total, g->percent,
                                                        g->group_size,
                                                        results::NumberFormatOf(locale)));
}

QString CompareReadText(const engine::ProgressValues& values, const QLocale& locale,
                        std::optional<std::chrono::seconds> left) {
  // Uses the same group test as CompareCountText, so neither text appears while the files are
  // still sorted.
  if (values.bytes_total <= 0 || !engine::ShownGroupProgress(values)) return QString();
  const fs::NumberLocale numbers = results::NumberFormatOf(locale);
  const QString done = QString::fromStdString(fs::ProgressSizeText(values.bytes_done, numbers));
  const QString total = QString::fromStdString(fs::ProgressSizeText(values.bytes_total, numbers));
  return left ? ProgressTexts::tr("%1 of %2 read, %3").arg(done, total, TimeLeftText(*left))
              : ProgressTexts::tr("%1 of %2 read").arg(done, total);
}

QString FittedStatusText(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  // Only a bracket that closes the text counts, taken from the last "(" on. A text that starts
  // with that bracket has nothing before it to shorten, so it gets no tail.
  const qsizetype open = text.endsWith(QLatin1Char(')')) ? text.lastIndexOf(QLatin1Char('(')) : -1;
  const QString tail = open > 0 ? text.mid(open) : QString();
  const int tail_width = metrics.horizontalAdvance(tail);
  // With no tail, or one that leaves no room beside it, the text is shortened as a whole.
  if (tail.isEmpty() || tail_width >= width) return metrics.elidedText(text, Qt::ElideMiddle, width);
  // Measured apart, the two parts may come out a pixel wider together.
  for (int head_room = width - tail_width; head_room > 0; --head_room) {
    const QString fitted = metrics.elidedText(text.left(open), Qt::ElideMiddle, head_room) + tail;
    if (metrics.horizontalAdvance(fitted) <= width) return fitted;
  }
  // Reached when no shortened front fits; the tail alone does, as it was found narrower than width
  // above.
  return tail;
}

QString StatusField::ShownText() const {
  return FittedStatusText(text(), fontMetrics(), TextRoom().width());
}

QRect StatusField::TextRoom() const {
  QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  // A framed label keeps half an "x" from its frame, as QLabel does.
  int inset = indent();
  // A negative indent tells QLabel to work out its own.
  if (inset < 0 && frameWidth() > 0) inset = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
  if (inset > 0) {
    // Resolves the alignment for right-to-left layouts, so the inset lands on the side where the
    // text really starts. Centred text gets none.
    const Qt::Alignment side = QStyle::visualAlignment(layoutDirection(), alignment());
    if (side & Qt::AlignLeft) room.setLeft(room.left() + inset);
    if (side & Qt::AlignRight) room.setRight(room.right() - inset);
  }
  return room;
}

// Replaces QLabel's own painting, so the frame must be drawn here too. The text is measured anew
// each time and follows a change of width.
void StatusField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, TextRoom(),
                        static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())),
                        palette(), isEnabled(), ShownText(), foregroundRole());
}

}  // namespace twinsift::shell
