/*
 * Keeps the window's layout, options, sort order, move settings and folder rows in QSettings
 * between starts. LoadRemembered starts from the defaults of Remembered and replaces them with
 * what it finds, dropping stored shares, sort columns and folder rows that fail its checks.
 * SaveRemembered writes the same keys, so a key renamed in one must be renamed in the other. Each
 * group or array that is opened must be closed before the next, or later keys would land beneath
 * it. ForgetRememberedFolders removes just the folder rows.
 */
#include "shell/remembered.h"

#include <QDate>
#include <QString>

namespace twinsift::shell {

namespace {

// No date becomes an empty string, which DateFrom reads back as no date. A set one is stored like
// 2024-03-05.
QString IsoDate(const std::optional<engine::CivilDate>& date) {
  if (!date) return {};
  return QDate(date->year, date->month, date->day).toString(Qt::ISODate);
}

// An empty text means no bound and is no error. bad is only ever set, never cleared, so one flag
// can gather the result of several calls; the caller must start it at false.
std::optional<engine::CivilDate> DateFrom(const QVariant& value, bool* bad) {
  const QString text = value.toString();
  if (text.isEmpty()) return std::nullopt;
  const std::optional<engine::CivilDate> date = engine::ParseIsoDate(text.toStdString());
  if (!date) *bad = true;
  return date;
}

// Follows the same rule for bad as DateFrom. A missing or empty value is no bound, while text that
// is no number, zero or a negative size marks the row as bad.
std::optional<std::int64_t> SizeFrom(const QVariant& value, bool* bad) {
  if (!value.isValid() || value.toString().isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 bytes = value.toLongLong(&ok);
  if (!ok || bytes <= 0) {
    *bad = true;
    return std::nullopt;
  }
  return bytes;
}

// Shares that would hide a column or push the others off the window are not restored.
bool PlausibleShares(const ColumnShares& shares) {
  int total = 0;
  for (int share : shares) {
    // Each share is checked before it is added, so a wild stored number cannot overflow the total.
    // Shares such as 900, 900 and 100 pass one by one, but their sum of 1900 is over 1850 and the
    // set is refused.
    if (share < 5 || share > 925) return false;
    total += share;
  }
  return total <= 2 * 925;
}

}  // namespace

Remembered LoadRemembered(QSettings& settings) {
  Remembered r;
  r.geometry = settings.value(QStringLiteral("window/geometry")).toByteArray();
  r.window_state = settings.value(QStringLiteral("window/state")).toByteArray();
  settings.beginGroup(QStringLiteral("search"));
  // The present field value is passed as the fallback, so a key that was never saved keeps the
  // default set in the struct.
  r.search_options.IncludeHidden =
      settings.value(QStringLiteral("hidden"), r.search_options.IncludeHidden).toBool();
  r.search_options.ProtectSystem =
      settings.value(QStringLiteral("protectSystem"), r.search_options.ProtectSystem).toBool();
  r.search_options.ByteCompare =
      settings.value(QStringLiteral("byteCompare"), r.search_options.ByteCompare).toBool();
  settings.endGroup();
  settings.beginGroup(QStringLiteral("options"));
  r.options.DisableScreenSaver =
      settings.value(QStringLiteral("holdScreenSaver"), r.options.DisableScreenSaver).toBool();
  r.options.NotifyBySound =
      settings.value(QStringLiteral("sound"), r.options.NotifyBySound).toBool();
  r.options.RememberFolders =
      settings.value(QStringLiteral("rememberFolders"), r.options.RememberFolders).toBool();
  r.options.RememberChecksums =
      settings.value(QStringLiteral("rememberChecksums"), r.options.RememberChecksums).toBool();
  r.options.SearchTrash =
      settings.value(QStringLiteral("searchTrash"), r.options.SearchTrash).toBool();
  settings.endGroup();
  settings.beginGroup(QStringLiteral("resultList"));
  const QVariantList shares = settings.value(QStringLiteral("columnShares")).toList();
  // A list saved with another number of columns cannot be matched to the present ones and is
  // ignored as a whole.
  if (shares.size() == static_cast<qsizetype>(r.result_columns.size())) {
    // Read into a separate array first, so that a list broken off at a bad entry leaves the
    // default shares whole.
    ColumnShares read{};
    bool ok = true;
    for (std::size_t i = 0; i < read.size() && ok; ++i)
      read[i] = shares[static_cast<qsizetype>(i)].toInt(&ok);
    if (ok && PlausibleShares(read)) r.result_columns = read;
  }
  bool ok = false;
  const int column = settings.value(QStringLiteral("sortColumn")).toInt(&ok);
  // The index may come from a hand-edited or differently laid out file, so it is checked against
  // the columns. A missing key fails toInt and ends here too; the direction is read only along
  // with a usable column.
  if (ok && column >= 0 && column < static_cast<int>(r.result_columns.size())) {
    r.sort_column = column;
    r.sort_order = settings.value(QStringLiteral("sortDescending")).toBool() ? Qt::DescendingOrder
                                                                             : Qt::AscendingOrder;
  }
  settings.endGroup();
  settings.beginGroup(QStringLiteral("moveCopy"));
  fileops::MoveCopyOptions& m = r.move_options;
  m.KeepDirectoryStructure =
      settings.value(QStringLiteral("keepStructure"), m.KeepDirectoryStructure).toBool();
  m.OpenDestination = settings.value(QStringLiteral("openDestination"), m.OpenDestination).toBool();
  m.CreateFolders = settings.value(QStringLiteral("createFolders"), m.CreateFolders).toBool();
  m.RemoveEmptyDirectory =
      settings.value(QStringLiteral("removeEmpty"), m.RemoveEmptyDirectory).toBool();
  // Has no fallback: without a saved value the destination is empty.
  m.Destination = settings.value(QStringLiteral("destination")).toString();
  settings.endGroup();
  // Gives 0 when no array was saved, so the loop is skipped and the row list stays as it was.
  const int count = settings.beginReadArray(QStringLiteral("criteria"));
  for (int i = 0; i < count; ++i) {
    settings.setArrayIndex(i);
    // The folder's own bytes: a name that is no valid UTF-8 must come back whole.
    const QByteArray folder = settings.value(QStringLiteral("folder")).toByteArray();
    // A row without a folder is passed over, and the rows after it are still read.
    if (folder.isEmpty()) continue;
    // Fresh for each row, so one bad row does not take the others with it.
    bool bad = false;
    engine::CriteriaRow row;
    row.folder = std::filesystem::path(folder.toStdString());
    row.sub_folders = settings.value(QStringLiteral("subFolders"), true).toBool();
    row.reference = settings.value(QStringLiteral("reference"), false).toBool();
    row.mask =
        settings.value(QStringLiteral("mask"), QStringLiteral("*.*")).toString().toStdString();
    row.min_size = SizeFrom(settings.value(QStringLiteral("minSize")), &bad);
    row.max_size = SizeFrom(settings.value(QStringLiteral("maxSize")), &bad);
    row.from_date = DateFrom(settings.value(QStringLiteral("from")), &bad);
    row.to_date = DateFrom(settings.value(QStringLiteral("to")), &bad);
    // One unreadable bound drops the whole row. Keeping it without that bound would search more
    // files than the row asked for.
    if (!bad && !row.mask.empty()) r.rows.push_back(std::move(row));
  }
  settings.endArray();
  return r;
}

void SaveRemembered(QSettings& settings, const Remembered& r) {
  settings.setValue(QStringLiteral("window/geometry"), r.geometry);
  settings.setValue(QStringLiteral("window/state"), r.window_state);
  settings.beginGroup(QStringLiteral("search"));
  settings.setValue(QStringLiteral("hidden"), r.search_options.IncludeHidden);
  settings.setValue(QStringLiteral("protectSystem"), r.search_options.ProtectSystem);
  settings.setValue(QStringLiteral("byteCompare"), r.search_options.ByteCompare);
  settings.endGroup();
  settings.beginGroup(QStringLiteral("options"));
  settings.setValue(QStringLiteral("holdScreenSaver"), r.options.DisableScreenSaver);
  settings.setValue(QStringLiteral("sound"), r.options.NotifyBySound);
  settings.setValue(QStringLiteral("rememberFolders"), r.options.RememberFolders);
  settings.setValue(QStringLiteral("rememberChecksums"), r.options.RememberChecksums);
  settings.setValue(QStringLiteral("searchTrash"), r.options.SearchTrash);
  settings.endGroup();
  settings.beginGroup(QStringLiteral("resultList"));
  QVariantList shares;
  // Stored as a list in column order, since LoadRemembered assigns the shares by position.
  for (int share : r.result_columns) shares.append(share);
  settings.setValue(QStringLiteral("columnShares"), shares);
  settings.setValue(QStringLiteral("sortColumn"), r.sort_column);
  // Saved as a yes or no, so a missing key reads as ascending.
  settings.setValue(QStringLiteral("sortDescending"), r.sort_order == Qt::DescendingOrder);
  settings.endGroup();
  settings.beginGroup(QStringLiteral("moveCopy"));
  // "Yes to All" holds for one run only; an older version's saved choice is dropped.
  settings.remove(QStringLiteral("yesToAll"));
  settings.setValue(QStringLiteral("keepStructure"), r.move_options.KeepDirectoryStructure);
  settings.setValue(QStringLiteral("openDestination"), r.move_options.OpenDestination);
  settings.setValue(QStringLiteral("createFolders"), r.move_options.CreateFolders);
  settings.setValue(QStringLiteral("removeEmpty"), r.move_options.RemoveEmptyDirectory);
  settings.setValue(QStringLiteral("destination"), r.move_options.Destination);
  settings.endGroup();
  // Cleared before writing, because a shorter list would leave old entries behind: two rows
  // written over five would keep the keys of rows three to five. It also wipes the saved folders
  // when they are no longer to be remembered.
  settings.remove(QStringLiteral("criteria"));
  // With RememberFolders off, an array of size 0 is written and the next load finds no rows.
  const int rows = r.options.RememberFolders ? static_cast<int>(r.rows.size()) : 0;
  settings.beginWriteArray(QStringLiteral("criteria"), rows);
  for (int i = 0; i < rows; ++i) {
    const engine::CriteriaRow& row = r.rows[static_cast<std::size_t>(i)];
    settings.setArrayIndex(i);
    // The path's bytes are stored as they are, to match how LoadRemembered rebuilds it; going
    // through QString could change a name that is not valid UTF-8.
    settings.setValue(QStringLiteral("folder"), QByteArray::fromStdString(row.folder.native()));
    settings.setValue(QStringLiteral("subFolders"), row.sub_folders);
    settings.setValue(QStringLiteral("reference"), row.reference);
    settings.setValue(QStringLiteral("mask"), QString::fromStdString(row.mask));
    // No bound is stored as an empty string. A 0 in its place would make SizeFrom mark the row as
    // bad, and the folder would be lost at the next load.
    settings.setValue(QStringLiteral("minSize"),
                      row.min_size ? QVariant(qint64{*row.min_size}) : QVariant(QString()));
    settings.setValue(QStringLiteral("maxSize"),
                      row.max_size ? QVariant(qint64{*row.max_size}) : QVariant(QString()));
    settings.setValue(QStringLiteral("from"), IsoDate(row.from_date));
    settings.setValue(QStringLiteral("to"), IsoDate(row.to_date));
  }
  settings.endArray();
  // Writes the changes out now instead of leaving it to the event loop or the destructor of
  // settings.
  settings.sync();
}

// Acts on the stored rows alone. A later SaveRemembered with RememberFolders on writes whatever
// rows it is given again.
void ForgetRememberedFolders(QSettings& settings) {
  settings.remove(QStringLiteral("criteria"));
  settings.sync();
}

}  // namespace twinsift::shell
