#include "shell/result_export.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSaveFile>

#include "gui_common/path_text.h"
#include "platform/own_file.h"
#include "twinsift/version.h"

namespace twinsift::shell {

namespace {

// The context of the export's file filters.
class ExportTexts {
  Q_DECLARE_TR_FUNCTIONS(twinsift::shell::ExportTexts)
};

// Asked at each use: the translator is installed after static values are made.
QString CsvFilter() {
  return ExportTexts::tr("CSV files (*.csv)");
}

QString JsonFilter() {
  return ExportTexts::tr("JSON files (*.json)");
}

}  // namespace

QString ExportFilters() {
  return CsvFilter() + QStringLiteral(";;") + JsonFilter();
}

engine::ReportFormat ExportFormatFor(QString* file_name, const QString& chosen_filter) {
  if (file_name->endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
    return engine::ReportFormat::kJson;
  if (file_name->endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
    return engine::ReportFormat::kCsv;
  if (chosen_filter == JsonFilter()) {
    *file_name += QStringLiteral(".json");
    return engine::ReportFormat::kJson;
  }
  *file_name += QStringLiteral(".csv");
  return engine::ReportFormat::kCsv;
}

bool ExportResult(const QString& file_name, engine::ReportFormat format,
                  const std::vector<engine::DuplicateFile>& records, const SearchFacts& facts,
                  QString* error) {
  engine::RunReport report;
  report.program = std::string("twinsift ") + build::kVersionText;
  report.created = QDateTime::currentSecsSinceEpoch();
  report.folders = facts.rows;
  report.options = facts.options;
  // The report reads the result's own compact files; the window's whole records become those.
  const engine::ResultFiles files(records);
  report.records = &files;
  report.digests = &facts.digests;
  report.not_checked = &facts.not_checked;

  // QSaveFile would rename its file over a device node or a FIFO, or write through a link.
  if (std::string refused; !platform::MayReplace(gui_common::NativePath(file_name), &refused)) {
    *error = QString::fromStdString(refused);
    return false;
  }
  QSaveFile file(file_name);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = file.errorString();
    return false;
  }
  const bool written = engine::WriteReport(report, format, [&file](std::string_view piece) {
    return file.write(piece.data(), static_cast<qint64>(piece.size())) ==
           static_cast<qint64>(piece.size());
  });
  if (!written) {
    *error = file.errorString();
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    *error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace twinsift::shell
