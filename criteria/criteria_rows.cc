#include "criteria/criteria_rows.h"

#include <QCalendar>
#include <QFile>
#include <limits>

namespace twinsift::criteria {

namespace {

const QString& NoLimit() {
  static const QString text =
      QString::fromUtf8(engine::kNoLimit.data(), static_cast<qsizetype>(engine::kNoLimit.size()));
  return text;
}

bool IsBlankOrControl(QChar c) {
  return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
}

// Digits only after an optional sign: QString::toInt would also let inner blanks through.
std::optional<qint32> ReadInt32(QStringView text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i == text.size()) return std::nullopt;
  qint64 value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    if (value > qint64{1} << 31) return std::nullopt;  // beyond every int32, whatever the sign
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<qint32>::max()) return std::nullopt;
  return static_cast<qint32>(value);
}

QString SizeText(const QString& typed, const QString& unit) {
  const QStringView text = TrimBlanksAndControls(typed);
  if (text.isEmpty() || text == u"0") return NoLimit();
  const std::optional<qint32> number = ReadInt32(text);
  if (!number) return NoLimit();
  return QString::number(*number) + unit;
}

// True when the format writes the year with two digits ("yy" outside quoted text).
bool HasTwoDigitYear(const QString& format) {
  bool quoted = false;
  for (qsizetype i = 0; i < format.size();) {
    if (format[i] == u'\'') {
      quoted = !quoted;
      ++i;
      continue;
    }
    if (!quoted && format[i] == u'y') {
      qsizetype run = 0;
      while (i < format.size() && format[i] == u'y') ++run, ++i;
      if (run == 2) return true;
      continue;
    }
    ++i;
  }
  return false;
}

std::string Utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

}  // namespace

QStringView TrimBlanksAndControls(QStringView text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && IsBlankOrControl(text[begin])) ++begin;
  while (end > begin && IsBlankOrControl(text[end - 1])) --end;
  return text.sliced(begin, end - begin);
}

RowTexts BuildRowTexts(const AddFolderFields& fields, const QLocale& locale) {
  RowTexts row;
  row.folder = fields.folder;
  row.subFolders = fields.subFolders ? QStringLiteral("Yes") : QStringLiteral("No");
  row.fileType = QStringLiteral("*.*");
  row.reference = fields.reference ? QStringLiteral("Yes") : QStringLiteral("No");
  if (fields.allSizes) {
    row.minSize = row.maxSize = NoLimit();
  } else {
    row.minSize = SizeText(fields.minSize, fields.unit);
    row.maxSize = SizeText(fields.maxSize, fields.unit);
  }
  if (fields.allDates) {
    row.fromDate = row.toDate = NoLimit();
  } else {
    row.fromDate = locale.toString(fields.minDate, QLocale::ShortFormat);
    row.toDate = locale.toString(fields.maxDate, QLocale::ShortFormat);
  }
  return row;
}

bool SizeLimitsCrossed(const AddFolderFields& fields) {
  if (fields.allSizes) return false;
  const RowTexts row = BuildRowTexts(fields, QLocale::c());
  std::int64_t lower = 0, upper = 0;
  std::string error;
  if (!engine::SizeLimitFromText(Utf8(row.minSize), &lower, &error) ||
      !engine::SizeLimitFromText(Utf8(row.maxSize), &upper, &error)) {
    return false;
  }
  return engine::SizeLimitsCross(lower, upper);
}

bool SizeEntryAcceptable(const QString& text) {
  const QStringView trimmed = TrimBlanksAndControls(text);
  return trimmed.isEmpty() || ReadInt32(trimmed).has_value();
}

engine::CriteriaRow ToCriteriaRow(const RowTexts& row) {
  const QByteArray folder = QFile::encodeName(row.folder);
  engine::CriteriaRow out;
  out.Folder = engine::PathString(folder.constData(), static_cast<std::size_t>(folder.size()));
  out.SubFolders = Utf8(row.subFolders);
  out.FileType = Utf8(row.fileType);
  out.MinSize = Utf8(row.minSize);
  out.MaxSize = Utf8(row.maxSize);
  out.FromDate = Utf8(row.fromDate);
  out.ToDate = Utf8(row.toDate);
  out.Reference = IsReferenceRow(row);
  return out;
}

bool IsReferenceRow(const RowTexts& row) {
  return row.reference == QStringLiteral("Yes");
}

std::optional<engine::CivilDate> ReadShortDate(const QLocale& locale, std::string_view text) {
  const QString written = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const QString format = locale.dateFormat(QLocale::ShortFormat);
  const bool two_digit_year = HasTwoDigitYear(format);
  int year = 0, month = 0, day = 0;
  const QDate date = locale.toDate(written, format);
  if (date.isValid()) {
    date.getDate(&year, &month, &day);
  } else if (two_digit_year) {
    // Qt reads "yy" as 19yy, which has no 29 February in 1900; the Julian calendar has one, and
    // only the texts' numbers are wanted here.
    const QCalendar julian(QCalendar::System::Julian);
    const QDate read = locale.toDate(written, format, julian);
    if (!read.isValid()) return std::nullopt;
    const QCalendar::YearMonthDay parts = julian.partsFromDate(read);
    year = parts.year;
    month = parts.month;
    day = parts.day;
  } else {
    return std::nullopt;
  }
  if (two_digit_year) {
    const int first = QDate::currentDate().year() - 80;
    const int yy = ((year % 100) + 100) % 100;
    year = first + ((yy - first) % 100 + 100) % 100;
  }
  if (!QDate(year, month, day).isValid()) return std::nullopt;
  return engine::CivilDate{year, month, day};
}

}  // namespace twinsift::criteria
