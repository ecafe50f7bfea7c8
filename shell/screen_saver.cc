#include "shell/screen_saver.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <utility>

namespace twinsift::shell {

namespace {

// The context of the reason the desktop shows for the hold.
class ScreenSaverTexts {
  Q_DECLARE_TR_FUNCTIONS(twinsift::shell::ScreenSaverTexts)
};

// The well-known name, object and interface of the freedesktop.org screen saver service.
const QString& Service() {
  static const QString name = QStringLiteral("org.freedesktop.ScreenSaver");
  return name;
}
const QString& ObjectPath() {
  static const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
  return path;
}

// Long enough for a busy desktop, short enough that a dead service does not leave a call
// hanging for the bus's default 25 seconds.
constexpr int kCallTimeoutMs = 5000;

QDBusMessage Call(const QString& method) {
  return QDBusMessage::createMethodCall(Service(), ObjectPath(), Service(), method);
}

}  // namespace

ScreenSaverControl::~ScreenSaverControl() = default;

DBusScreenSaver::DBusScreenSaver(QDBusConnection connection)
    : connection_(std::move(connection)) {}

DBusScreenSaver::~DBusScreenSaver() {
  // A call still in flight is dropped; the service ends every hold of a client that leaves
  // the bus, which happens at the latest when the program ends.
  Release();
}

void DBusScreenSaver::Inhibit() {
  if (pending_) {
    release_when_answered_ = false;  // the hold on its way is wanted after all
    return;
  }
  if (held_ || !connection_.isConnected()) return;
  QDBusMessage message = Call(QStringLiteral("Inhibit"));
  message << QStringLiteral("Twinsift") << ScreenSaverTexts::tr("Searching for duplicate files");
  pending_ = std::make_unique<QDBusPendingCallWatcher>(
      connection_.asyncCall(message, kCallTimeoutMs));
  release_when_answered_ = false;
  QObject::connect(pending_.get(), &QDBusPendingCallWatcher::finished, pending_.get(),
                   [this](QDBusPendingCallWatcher* watcher) { InhibitFinished(watcher); });
}

void DBusScreenSaver::Release() {
  if (pending_) {
    release_when_answered_ = true;
    return;
  }
  if (!held_) return;
  held_ = false;
  SendUnInhibit(cookie_);
}

void DBusScreenSaver::InhibitFinished(QDBusPendingCallWatcher* watcher) {
  const QDBusPendingReply<quint32> reply = *watcher;
  // The watcher is still inside its own signal: delete it once control is back in the loop.
  pending_.release()->deleteLater();
  // An error (no such service, a timeout) leaves nothing held.
  if (reply.isError()) return;
  if (release_when_answered_) {
    release_when_answered_ = false;
    SendUnInhibit(reply.value());
    return;
  }
  held_ = true;
  cookie_ = reply.value();
}

void DBusScreenSaver::SendUnInhibit(quint32 cookie) {
  QDBusMessage message = Call(QStringLiteral("UnInhibit"));
  message << cookie;
  // Nothing to do with the answer: a failed release cannot be retried meaningfully.
  connection_.send(message);
}

}  // namespace twinsift::shell
