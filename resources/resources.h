// The program's pictures, compiled into it.
#pragma once

#include <QIcon>
#include <QString>

namespace twinsift::resources {

// An icon by its file name without ".svg": "new_search", "stop", "copy", "move", "delete",
// "rename", "export", "add_folder", "remove_folder", "start_search", "ok", "cancel", "twinsift".
QIcon Icon(const QString& name);

}  // namespace twinsift::resources
