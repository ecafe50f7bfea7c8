#include "shell/progress_display.h"

#include "fs/size_text.h"
#include "results/result_model.h"

namespace twinsift::shell {

QString Spinner::Tick() {
  step_ = step_ > 3 ? 1 : step_ + 1;
  static const char* const kGlyphs[] = {"--", "\\", "|", "/"};
  return QStringLiteral("Loading List of Files ... %1").arg(QLatin1String(kGlyphs[step_ - 1]));
}

QString ElapsedText(std::int64_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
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
  return ElapsedText(milliseconds) + QStringLiteral(" elapsed.");
}

QString DonePanelText(std::int64_t milliseconds) {
  return QStringLiteral("Done in ") + ElapsedText(milliseconds) + QStringLiteral(".");
}

QString CompareProgressText(const engine::ProgressValues& values, const QLocale& locale) {
  if (!values.last_group) return QString();
  const engine::GroupProgress& g = *values.last_group;
  return QString::fromStdString(fs::CompareProgressLine(g.done, g.total, g.percent, g.group_size,
                                                        results::NumberFormatOf(locale)));
}

}  // namespace twinsift::shell
