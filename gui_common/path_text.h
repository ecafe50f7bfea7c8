// Paths between the system's bytes and the text the user reads or types.
#pragma once

#include <QString>

#include "platform/file_system.h"

namespace twinsift::gui_common {

// The path as the user reads it. Bytes that are no valid UTF-8 show as replacement characters,
// so such a name does not come back whole through NativePath.
QString ShownPath(const platform::PathString& path);

// The system's bytes of a path the user typed or picked.
platform::PathString NativePath(const QString& text);

}  // namespace twinsift::gui_common
