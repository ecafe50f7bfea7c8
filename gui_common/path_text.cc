/*
 * Converts in both directions with QFile's file-name coding, going through a QByteArray between
 * QString and std::string.
 */
#include "gui_common/path_text.h"

#include <QByteArray>
#include <QFile>

namespace twinsift::gui_common {

QString ShownPath(const platform::PathString& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

platform::PathString NativePath(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

}  // namespace twinsift::gui_common
