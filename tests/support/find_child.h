// Looking up a named child widget in Qt tests; a missing one ends the test at once.
#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace twinsift::testing {

template <typename T>
T* FindChild(const QObject& parent, const QString& name) {
  T* child = parent.findChild<T*>(name);
  if (child == nullptr) qFatal("no child \"%s\"", qPrintable(name));
  return child;
}

template <typename T>
T* FindChild(const QObject& parent, const char* name) {
  return FindChild<T>(parent, QLatin1String(name));
}

}  // namespace twinsift::testing
