// Small pieces the file-command dialogs share.
#pragma once

#include <QLatin1String>

namespace twinsift::fileops {

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

}  // namespace twinsift::fileops
