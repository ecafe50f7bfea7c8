// Keeps the screen saver away while a search runs.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <memory>

class QDBusPendingCallWatcher;

namespace twinsift::shell {

class ScreenSaverControl {
 public:
  virtual ~ScreenSaverControl();
  // Holds the screen saver off; a second call while held changes nothing.
  virtual void Inhibit() = 0;
  // Lets it go again; without a hold it does nothing.
  virtual void Release() = 0;
};

// The desktop's org.freedesktop.ScreenSaver service on the session bus. Calls are asynchronous,
// so a slow or hung service never stalls the window; without a bus or without the service
// nothing happens.
class DBusScreenSaver : public ScreenSaverControl {
 public:
  explicit DBusScreenSaver(QDBusConnection connection = QDBusConnection::sessionBus());
  ~DBusScreenSaver() override;

  DBusScreenSaver(const DBusScreenSaver&) = delete;
  DBusScreenSaver& operator=(const DBusScreenSaver&) = delete;

  void Inhibit() override;
  void Release() override;

 private:
  void InhibitFinished(QDBusPendingCallWatcher* watcher);
  void SendUnInhibit(quint32 cookie);

  QDBusConnection connection_;
  // The Inhibit call in flight, if any; its cookie is not known yet.
  std::unique_ptr<QDBusPendingCallWatcher> pending_;
  // Release came while the Inhibit call was in flight: give the cookie back once it arrives.
  bool release_when_answered_ = false;
  bool held_ = false;
  quint32 cookie_ = 0;
};

}  // namespace twinsift::shell
