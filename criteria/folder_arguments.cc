/*
 * Sorts given paths into existing folders and missing paths, and words the message that names the
 * missing ones.
 */
#include "criteria/folder_arguments.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "gui_common/path_text.h"

namespace twinsift::criteria {

namespace {

// The context of the texts about the folders given at start.
class FolderArgumentTexts {
  Q_DECLARE_TR_FUNCTIONS(twinsift::criteria::FolderArgumentTexts)
};

}  // namespace

StartFolders FoldersFromArguments(const QStringList& paths) {
  StartFolders start;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
      start.missing << path;
      continue;
    }
    // A file "/a/x.txt" yields "/a". Cleaning also makes "/a/b/../c" and "/a/c" the same text,
    // which the duplicate test below depends on.
    const QString folder =
        QDir::cleanPath(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    const std::filesystem::path native(gui_common::NativePath(folder));
    // A linear search instead of a sorted set keeps the folders in the order given.
    if (std::find(start.folders.begin(), start.folders.end(), native) == start.folders.end()) {
      start.folders.push_back(native);
    }
  }
  return start;
}

QString MissingFoldersText(const QStringList& missing) {
  QStringList lines;
  for (const QString& path : missing)
    lines << FolderArgumentTexts::tr("No such file or folder: %1").arg(path);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace twinsift::criteria
