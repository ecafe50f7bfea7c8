// Folders given on the command line or dropped on the criteria list: a file stands for its
// folder, and a path that does not exist is named, not dropped silently.
#pragma once

#include <QStringList>
#include <filesystem>
#include <vector>

namespace twinsift::criteria {

struct StartFolders {
  std::vector<std::filesystem::path> folders;  // absolute, each once, in the order given
  QStringList missing;                         // the paths as given
};

StartFolders FoldersFromArguments(const QStringList& paths);

// "No such file or folder: …", one line per path.
QString MissingFoldersText(const QStringList& missing);

}  // namespace twinsift::criteria
