/*
 * Tests three parts of the shell around a search: the options dialog, the finish sound and the
 * screen-saver hold. The dialog tests go through RunOptions, which opens the dialog modally and
 * lets a callback play the user from inside its event loop. The sound tests parse the WAVE
 * resource by hand, then load the player's source into QSoundEffect. Most screen-saver tests start
 * a private dbus-daemon, hand one connection to DBusScreenSaver and serve a fake on a second
 * connection in the same process. Since the fake runs on the test's own thread, a test must call
 * Settle before it reads the fake's ledger.
 */
#include <QAudioDevice>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QtEndian>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

#include "find_child.h"
#include "shell/completion_sound.h"
#include "shell/options_dialog.h"
#include "shell/screen_saver.h"

namespace twinsift::shell {
namespace {

// Callers use the result at once without testing for null, so a name passed here has to match an
// object name in the dialog.
template <typename T>
T* Get(const QObject& parent, const char* name) {
  return twinsift::testing::FindChild<T>(parent, name);
}

// ---- Options ----

// How the user leaves the dialog after touching the boxes.
enum class Leave { kOk, kCancel, kClose };

// Runs the Options command; while the dialog is up, `act` plays the user.
AppOptions RunOptions(AppOptions options, const std::function<void(QDialog&)>& act,
                      QWidget* parent = nullptr) {
  // The parameter is this function's own copy. The command updates it in place, and returning it
  // lets a test compare what the user ended up with.
  OptionsUniversal(
      options,
      [&act](QDialog& dialog) {
        // Queued before exec(), because exec() blocks; the zero timer fires once the modal loop
        // runs. The captured references stay valid since this frame is still on the stack during
        // exec().
        QTimer::singleShot(0, &dialog, [&dialog, &act] {
          act(dialog);
          // Whatever the step did, the modal loop must end for the test to go on.
          if (dialog.isVisible()) {
            // Callbacks that only look at the dialog, as in optionsStartFromCurrentValues, leave
            // it open and end here.
            Get<QPushButton>(dialog, "cancelButton")->click();
          }
        });
        dialog.exec();
      },
      parent);
  return options;
}

// ---- Screen saver ----

// Stands in for the desktop's screen-saver service and keeps a ledger of the holds.
class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public:
  // Counts calls and never goes down, so a needless second request shows up even when only one
  // hold remains.
  int inhibits = 0;
  int bad_releases = 0;  // cookies never handed out, or given back twice
  // Cookies handed out and not yet given back; its size is the number of current holds.
  QSet<uint> held;
  QStringList callers;  // "application|reason" of each Inhibit

 public slots:
  // ExportAllSlots publishes the slot as it stands, so its name and parameter types are the bus
  // signature: two strings in, one 32-bit unsigned out.
  uint Inhibit(const QString& application, const QString& reason) {
    ++inhibits;
    callers << application + QLatin1Char('|') + reason;
    // Each hold gets a fresh number, 7001, then 7002, so an old cookie given back again cannot
    // release a later hold.
    const uint cookie = next_cookie_++;
    held.insert(cookie);
    return cookie;
  }
  void UnInhibit(uint cookie) {
    // QSet::remove returns false when the cookie is absent, which covers both an unknown cookie
    // and a second release.
    if (!held.remove(cookie)) ++bad_releases;
  }
  // Lets the test wait until every earlier call of the same client has been handled.
  void Ping() {}

 private:
  // With a start other than zero, a cookie of 0 sent by mistake is not in the set and counts as a
  // bad release.
  uint next_cookie_ = 7001;
};

// A private bus daemon with a client connection and, once registered, the fake service.
struct PrivateBus {
  QProcess daemon;
  // Both names are keys in Qt's process-wide table of connections. They stay empty until Start has
  // an address, which tells the destructor whether there is anything to disconnect.
  QString client_name;
  QString service_name;
  // Null until RegisterService; Settle chooses whom to ping by it.
  std::unique_ptr<FakeScreenSaver> fake;

  // Empty when no bus could be started; the test then skips.
  QString Start() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) return QStringLiteral("dbus-daemon is not installed");
    // Without forking, the daemon stays the direct child that kill() reaches. The address goes to
    // standard output, where the loop below reads it.
    daemon.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(5000)) return QStringLiteral("dbus-daemon did not start");
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    // The address may arrive in pieces, so output is gathered in waits of up to 100 ms until a
    // full line is there or about 5 s have passed.
    while (!line.contains('\n') && clock.elapsed() < 5000) {
      daemon.waitForReadyRead(100);
      line += daemon.readAllStandardOutput();
    }
    // With no newline, indexOf gives -1 and QByteArray::left(-1) is empty, so a half-read address
    // ends in the error below and is not used.
    const QString address = QString::fromUtf8(line.left(line.indexOf('\n')).trimmed());
    if (address.isEmpty()) return QStringLiteral("dbus-daemon printed no address");
    // Shared by all instances, because connectToBus returns the existing connection when a name is
    // already taken. The third bus of a run uses twinsift-client-3 and twinsift-service-3.
    static int serial = 0;
    ++serial;
    client_name = QStringLiteral("twinsift-client-%1").arg(serial);
    service_name = QStringLiteral("twinsift-service-%1").arg(serial);
    // This call with an address opens the connection and registers its name; later calls to
    // Client() without one look it up by that name.
    if (!Client(address).isConnected()) return QStringLiteral("cannot connect to dbus-daemon");
    // The result is not tested here; a failed connection makes RegisterService return false.
    QDBusConnection::connectToBus(address, service_name);
    return {};
  }

  QDBusConnection Client(const QString& address = {}) const {
    return address.isEmpty() ? QDBusConnection(client_name)
                             : QDBusConnection::connectToBus(address, client_name);
  }

  bool RegisterService() {
    fake = std::make_unique<FakeScreenSaver>();
    QDBusConnection service(service_name);
    // The object goes up before the name: once the name is owned, the daemon routes calls to it,
    // and the object must be there to answer. A failed first step skips the second.
    return service.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), fake.get(),
                                  QDBusConnection::ExportAllSlots) &&
           service.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
  }

  // Returns once everything the client sent so far has been handled and answered: the
  // daemon and the service handle one sender's messages in order.
  bool Settle() {
    // With the fake in place, the ping takes the same route as Inhibit and UnInhibit. Before that,
    // the daemon itself is asked, and it answers after it has dealt with earlier calls, including
    // those to a service nobody owns.
    const QDBusMessage ping =
        fake ? QDBusMessage::createMethodCall(
                   QStringLiteral("org.freedesktop.ScreenSaver"),
                   QStringLiteral("/org/freedesktop/ScreenSaver"),
                   QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Ping"))
             : QDBusMessage::createMethodCall(
                   QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                   QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    QDBusPendingCall call = Client().asyncCall(ping, 5000);
    QElapsedTimer clock;
    clock.start();
    // The fake lives on this thread, so the wait must keep the event loop running.
    while (!call.isFinished() && clock.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Answers to earlier calls were queued before this one's.
    QCoreApplication::processEvents();
    // False on a timeout as well as on an error reply, so callers wrap it in QVERIFY.
    return call.isFinished() && !call.isError();
  }

  // The body runs before the members are destroyed, so both connections are closed while the fake
  // still exists and before the daemon is killed.
  ~PrivateBus() {
    if (!client_name.isEmpty()) QDBusConnection::disconnectFromBus(client_name);
    if (!service_name.isEmpty()) QDBusConnection::disconnectFromBus(service_name);
    if (daemon.state() != QProcess::NotRunning) {
      daemon.kill();
      // Waiting lets the process end before QProcess is destroyed, which would otherwise warn
      // about a running child.
      daemon.waitForFinished(5000);
    }
  }
};

// A macro, because QSKIP returns from the function it stands in; inside a helper it would leave
// only the helper and the test would go on without a bus. The do/while makes it a single
// statement.
#define START_BUS(bus)                                 \
  do {                                                 \
    const QString why = (bus).Start();                 \
    if (!why.isEmpty()) QSKIP(qPrintable(why));        \
  } while (false)

// ---- The chime ----

struct WaveInfo {
  quint16 format = 0;
  quint16 channels = 0;
  quint32 rate = 0;
  quint32 byte_rate = 0;
  quint16 block_align = 0;
  quint16 bits = 0;
  QByteArray data;
};

// Walks the RIFF chunks; returns an error text, empty when the file reads as a WAVE.
QString ParseWave(const QByteArray& file, WaveInfo* info) {
  // Neither reader checks bounds; the code around each call has to make sure the bytes lie inside
  // the file.
  auto u16 = [&file](qsizetype at) { return qFromLittleEndian<quint16>(file.constData() + at); };
  auto u32 = [&file](qsizetype at) { return qFromLittleEndian<quint32>(file.constData() + at); };
  // The length test comes first, so the size field read below is within the file.
  if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
    return QStringLiteral("not a RIFF WAVE file");
  // The RIFF size leaves out the tag and the size field itself: a file of 1000 bytes must state
  // 992.
  if (u32(4) != quint32(file.size() - 8)) return QStringLiteral("RIFF size does not match file");
  bool have_format = false;
  bool have_data = false;
  qsizetype at = 12;
  // A chunk header takes 8 bytes; fewer than that left at the end are ignored.
  while (at + 8 <= file.size()) {
    const QByteArray id = file.mid(at, 4);
    const quint32 size = u32(at + 4);
    const qsizetype body = at + 8;
    // The sum is made in qsizetype, not in 32 bits, so a huge stated size does not wrap around on
    // a 64-bit build and pass.
    if (body + qsizetype(size) > file.size()) return QStringLiteral("chunk runs past the end");
    if (id == "fmt ") {
      // The last field read is two bytes at offset 14, so 16 bytes keep all the reads below in
      // range.
      if (size < 16) return QStringLiteral("format chunk too short");
      info->format = u16(body);
      info->channels = u16(body + 2);
      info->rate = u32(body + 4);
      info->byte_rate = u32(body + 8);
      info->block_align = u16(body + 12);
      info->bits = u16(body + 14);
      have_format = true;
    } else if (id == "data") {
      // If a chunk appears more than once, the last one wins.
      info->data = file.mid(body, size);
      have_data = true;
    }
    // A body of 5 bytes is followed by one pad byte, so the next header is 6 bytes on; a body of 6
    // needs none. Each round moves on by at least 8 bytes, so the loop ends even on empty chunks.
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  if (!have_format) return QStringLiteral("no format chunk");
  if (!have_data) return QStringLiteral("no data chunk");
  return {};
}

}  // namespace
}  // namespace twinsift::shell

// Needed for Leave to travel through addColumn and QFETCH. The macro specialises a Qt template, so
// it must stand outside any namespace, which is why the namespace is closed and reopened around
// it.
Q_DECLARE_METATYPE(twinsift::shell::Leave)

namespace twinsift::shell {

// Qt Test runs each private slot as a test. A slot ending in _data is no test itself: it fills the
// rows for the test of the same name, which then runs once per row.
class OptionsSoundTest : public QObject {
  Q_OBJECT

 private slots:
  // ---- Options dialog ----

  void optionsDialogLayout() {
    OptionsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Twinsift Options"));
    QCOMPARE(dialog.size(), QSize(490, 350));
    // Equal minimum and maximum mean the user cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    for (Qt::WindowType button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                  Qt::WindowMaximizeButtonHint,
                                  Qt::WindowContextHelpButtonHint}) {
      QVERIFY(!flags.testFlag(button));
    }
    QVERIFY(!dialog.Accepted());

    auto* pages = Get<QTabWidget>(dialog, "pages");
    QCOMPARE(pages->count(), 1);
    QCOMPARE(pages->tabText(0), QStringLiteral("General"));
    auto* page = pages->widget(0);
    auto* box1 = Get<QCheckBox>(dialog, "screenSaverBox");
    auto* box2 = Get<QCheckBox>(dialog, "soundBox");
    QCOMPARE(box1->text(), QStringLiteral("Disable Screen Saver while searching"));
    QCOMPARE(box2->text(), QStringLiteral("Notify by sound when search completed"));
    QCOMPARE(box1->parentWidget(), page);
    QCOMPARE(box2->parentWidget(), page);
    // The two rectangles are comparable because both boxes have the same parent, as checked just
    // above.
    QVERIFY(box2->geometry().top() > box1->geometry().bottom());
    dialog.show();
    for (QCheckBox* box : {box1, box2}) {
      QVERIFY2(page->rect().contains(box->geometry()), qPrintable(box->objectName()));
      // A box narrower than its size hint would cut off its label.
      QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(box->objectName()));
    }

    auto* ok = Get<QPushButton>(dialog, "okButton");
    auto* cancel = Get<QPushButton>(dialog, "cancelButton");
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    for (QPushButton* button : {ok, cancel}) {
      // Mapped into dialog coordinates, so the check holds even if the button sits inside another
      // container.
      const QRect placed(button->mapTo(&dialog, QPoint(0, 0)), button->size());
      QVERIFY(dialog.rect().contains(placed));
      QVERIFY(placed.top() > pages->geometry().bottom());
      // A default or auto-default button would be clicked by Enter, which optionsKeysDoNotLeave
      // rules out.
      QVERIFY(!button->isDefault());
      QVERIFY(!button->autoDefault());
    }
  }

  void optionsStartFromCurrentValues_data() {
    QTest::addColumn<bool>("screen_saver");
    QTest::addColumn<bool>("sound");
    QTest::newRow("both on") << true << true;
    QTest::newRow("screen saver only") << true << false;
    QTest::newRow("sound only") << false << true;
    QTest::newRow("both off") << false << false;
  }
  void optionsStartFromCurrentValues() {
    QFETCH(bool, screen_saver);
    QFETCH(bool, sound);
    // Each value starts as the opposite of what is expected, so the test fails if the callback
    // never runs.
    bool seen_screen_saver = !screen_saver;
    bool seen_sound = !sound;
    bool seen_accepted = true;
    RunOptions({screen_saver, sound}, [&](QDialog& dialog) {
      seen_screen_saver = Get<QCheckBox>(dialog, "screenSaverBox")->isChecked();
      seen_sound = Get<QCheckBox>(dialog, "soundBox")->isChecked();
      seen_accepted = static_cast<OptionsDialog&>(dialog).Accepted();
    });
    QCOMPARE(seen_screen_saver, screen_saver);
    QCOMPARE(seen_sound, sound);
    QVERIFY(!seen_accepted);
  }

  void optionsTakenOnlyOnOk_data() {
    QTest::addColumn<bool>("start_screen_saver");
    QTest::addColumn<bool>("start_sound");
    // The click columns are toggles, not target states. In "OK after unticking the screen saver"
    // both start on and only the first is clicked, so OK gives false and true.
    QTest::addColumn<bool>("click_screen_saver");
    QTest::addColumn<bool>("click_sound");
    QTest::addColumn<Leave>("leave");
    QTest::addColumn<bool>("end_screen_saver");
    QTest::addColumn<bool>("end_sound");
    QTest::newRow("OK after unticking both") << true << true << true << true << Leave::kOk
                                             << false << false;
    QTest::newRow("Cancel after unticking both") << true << true << true << true << Leave::kCancel
                                                 << true << true;
    QTest::newRow("closed otherwise after unticking both")
        << true << true << true << true << Leave::kClose << true << true;
    QTest::newRow("OK after ticking the sound") << false << false << false << true << Leave::kOk
                                                << false << true;
    QTest::newRow("OK after unticking the screen saver")
        << true << true << true << false << Leave::kOk << false << true;
    QTest::newRow("OK untouched keeps a mixed state")
        << true << false << false << false << Leave::kOk << true << false;
    QTest::newRow("Cancel after ticking both") << false << false << true << true << Leave::kCancel
                                               << false << false;
  }
  void optionsTakenOnlyOnOk() {
    QFETCH(bool, start_screen_saver);
    QFETCH(bool, start_sound);
    QFETCH(bool, click_screen_saver);
    QFETCH(bool, click_sound);
    QFETCH(Leave, leave);
    QFETCH(bool, end_screen_saver);
    QFETCH(bool, end_sound);
    bool left = false;
    const AppOptions result =
        RunOptions({start_screen_saver, start_sound}, [&](QDialog& dialog) {
          if (click_screen_saver)
            QTest::mouseClick(Get<QCheckBox>(dialog, "screenSaverBox"), Qt::LeftButton);
          if (click_sound) QTest::mouseClick(Get<QCheckBox>(dialog, "soundBox"), Qt::LeftButton);
          switch (leave) {
            case Leave::kOk:
              QTest::mouseClick(Get<QPushButton>(dialog, "okButton"), Qt::LeftButton);
              break;
            case Leave::kCancel:
              QTest::mouseClick(Get<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
              break;
            case Leave::kClose:
              dialog.close();
              break;
          }
          // Read inside the callback, before RunOptions cancels a dialog that is still open;
          // afterwards a button that did nothing would look as if it had worked.
          left = !dialog.isVisible();
        });
    QVERIFY2(left, "the dialog stayed open");
    QCOMPARE(result.DisableScreenSaver, end_screen_saver);
    QCOMPARE(result.NotifyBySound, end_sound);
  }

  void optionsKeysDoNotLeave_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
  }
  void optionsKeysDoNotLeave() {
    QFETCH(int, key);
    bool open_after_key = false;
    // Focus on a box, as after the user ticked it: a key must neither accept nor cancel.
    const AppOptions result = RunOptions({true, true}, [&](QDialog& dialog) {
      auto* box = Get<QCheckBox>(dialog, "soundBox");
      QTest::mouseClick(box, Qt::LeftButton);
      box->setFocus();
      // A key the box ignores passes up to the dialog, where QDialog by default rejects on Esc and
      // clicks a default button on Enter.
      QTest::keyClick(box, Qt::Key(key));
      open_after_key = dialog.isVisible();
      QTest::mouseClick(Get<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    });
    QVERIFY(open_after_key);
    // The sound starts on and the one mouse click turns it off, so false shows that the key did
    // not toggle the box again and that OK still took the change.
    QCOMPARE(result.NotifyBySound, false);
  }

  void optionsCentredOnMainWindow() {
    QWidget window;
    window.setGeometry(60, 40, 980, 650);
    window.show();
    // A start far outside the tolerance makes the test fail if the callback never runs.
    QPoint offset(1000, 1000);
    RunOptions(
        {},
        [&](QDialog& dialog) {
          offset = dialog.frameGeometry().center() - window.frameGeometry().center();
        },
        &window);
    // Leaves room for rounding to whole pixels: an offset of 1,1 sums to 2 and passes, 2,1 sums to
    // 3 and fails.
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("offset %1,%2").arg(offset.x()).arg(offset.y())));
  }

  // ---- The chime ----

  void chimeResourceFormat() {
    QFile file(QStringLiteral(":/sounds/FINISH.wav"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    WaveInfo wave;
    const QString error = ParseWave(file.readAll(), &wave);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(wave.format, quint16(1));  // uncompressed PCM
    QCOMPARE(wave.channels, quint16(2));
    QCOMPARE(wave.rate, quint32(11025));
    QCOMPARE(wave.bits, quint16(8));
    // One frame is two channels of one byte each.
    QCOMPARE(wave.block_align, quint16(2));
    QCOMPARE(wave.byte_rate, quint32(2 * 11025));
    QCOMPARE(wave.data.size() % 2, 0);
    // Two bytes make a frame, so the limits below allow 16538 to 17640 bytes. That also guarantees
    // a last frame for the closing loop, which starts at size minus 2.
    const double seconds = double(wave.data.size()) / 2 / 11025;
    QVERIFY2(seconds >= 0.75 && seconds <= 0.80, qPrintable(QString::number(seconds)));

    // 8-bit samples are unsigned around 128: a faint chime still swings well away from it.
    int loudest = 0;
    // The cast matters where char is signed: byte 0x90 is 144 and lies 16 from the centre, but
    // read as -112 it would seem 240 away.
    for (char byte : std::as_const(wave.data))
      loudest = std::max(loudest, std::abs(int(quint8(byte)) - 128));
    QVERIFY2(loudest >= 16, qPrintable(QString::number(loudest)));
    // Ending away from the centre line would end the sound with a click.
    for (qsizetype i = wave.data.size() - 2; i < wave.data.size(); ++i)
      QVERIFY(std::abs(int(quint8(wave.data[i])) - 128) <= 1);
  }

  void chimeLoadsIntoSoundEffect() {
    // The program's player must accept the file, not only this test's own reader.
    QSoundEffect effect;
    effect.setSource(CompletionSound::Source());
    // Loading is asynchronous. Waiting for either outcome ends the wait early on an error, and the
    // comparison after it then reports the status.
    QTRY_VERIFY_WITH_TIMEOUT(effect.status() == QSoundEffect::Ready ||
                                 effect.status() == QSoundEffect::Error,
                             5000);
    QCOMPARE(effect.status(), QSoundEffect::Ready);
  }

  // ---- Screen saver ----

  void screenSaverWithoutBusDoesNothing() {
    const QString name = QStringLiteral("twinsift-no-bus");
    // No socket exists at this path, so the connection fails, yet its name is still registered and
    // has to be removed at the end.
    QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/twinsift-test-bus"), name);
    QVERIFY(!none.isConnected());
    // Without a bus every call must be a quiet no-op, also in the destructor.
    {
      // The calls begin with a release that has nothing to release and end with an inhibit, so the
      // destructor runs while a hold is still wanted.
      DBusScreenSaver saver(none);
      saver.Release();
      saver.Inhibit();
      saver.Inhibit();
      saver.Release();
      saver.Inhibit();
    }
    QDBusConnection::disconnectFromBus(name);
  }

  void screenSaverHolds_data() {
    // I = Inhibit, R = Release, w = wait until every call so far has been answered.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("inhibits");
    QTest::addColumn<bool>("held_at_end");
    QTest::newRow("inhibit, release") << QStringLiteral("IwR") << 1 << false;
    QTest::newRow("release before the answer") << QStringLiteral("IR") << 1 << false;
    QTest::newRow("inhibit twice in a row") << QStringLiteral("IIwR") << 1 << false;
    QTest::newRow("inhibit again while held") << QStringLiteral("IwIwR") << 1 << false;
    QTest::newRow("release without inhibit") << QStringLiteral("RwR") << 0 << false;
    QTest::newRow("released twice") << QStringLiteral("IwRwR") << 1 << false;
    QTest::newRow("two runs") << QStringLiteral("IwRwIwR") << 2 << false;
    QTest::newRow("two runs, no waiting") << QStringLiteral("IRIR") << 1 << false;
    QTest::newRow("release withdrawn by inhibit") << QStringLiteral("IRI") << 1 << true;
    QTest::newRow("held") << QStringLiteral("Iw") << 1 << true;
  }
  void screenSaverHolds() {
    QFETCH(QString, steps);
    QFETCH(int, inhibits);
    QFETCH(bool, held_at_end);
    PrivateBus bus;
    START_BUS(bus);
    QVERIFY(bus.RegisterService());
    // Declared after the bus, so the saver is destroyed first and can still send its release.
    auto saver = std::make_unique<DBusScreenSaver>(bus.Client());
    // Without a w no events are processed between steps, so the saver cannot have seen an answer
    // yet. That is what sets "IR" apart from "IwR".
    for (QChar step : steps) {
      if (step == QLatin1Char('I')) saver->Inhibit();
      if (step == QLatin1Char('R')) saver->Release();
      if (step == QLatin1Char('w')) QVERIFY(bus.Settle());
    }
    QVERIFY(bus.Settle());
    QVERIFY(bus.Settle());  // a release that waited for its cookie goes out one turn later
    const FakeScreenSaver& fake = *bus.fake;
    QCOMPARE(fake.inhibits, inhibits);
    QCOMPARE(fake.held.size(), held_at_end ? 1 : 0);
    QCOMPARE(fake.bad_releases, 0);
    for (const QString& caller : fake.callers)
      QCOMPARE(caller, QStringLiteral("Twinsift|Searching for duplicate files"));

    // Going away gives back a hold that is still taken.
    saver.reset();
    QVERIFY(bus.Settle());
    QCOMPARE(fake.held.size(), 0);
    // In the rows that had already released, destruction must not give the same cookie back a
    // second time.
    QCOMPARE(fake.bad_releases, 0);
    QCOMPARE(fake.inhibits, inhibits);
  }

  void screenSaverServiceAppearingLater() {
    PrivateBus bus;
    START_BUS(bus);
    DBusScreenSaver saver(bus.Client());
    // No service yet: the bus answers with an error and nothing is held.
    saver.Inhibit();
    // No fake exists yet, so this pings the daemon; once it answers, the error for the Inhibit
    // above has arrived too.
    QVERIFY(bus.Settle());
    QVERIFY(bus.RegisterService());
    saver.Release();
    QVERIFY(bus.Settle());
    // The failed Inhibit brought no cookie, so the release must not send one.
    QCOMPARE(bus.fake->bad_releases, 0);
    // The failed attempt must not block the next run's hold.
    saver.Inhibit();
    QVERIFY(bus.Settle());
    // One, not two: the first attempt never reached the fake, which did not exist then.
    QCOMPARE(bus.fake->inhibits, 1);
    QCOMPARE(bus.fake->held.size(), 1);
    saver.Release();
    // One Settle is enough, because the cookie was already known and the release went out at once.
    QVERIFY(bus.Settle());
    QCOMPARE(bus.fake->held.size(), 0);
    QCOMPARE(bus.fake->bad_releases, 0);
  }
};

}  // namespace twinsift::shell

QTEST_MAIN(twinsift::shell::OptionsSoundTest)
#include "options_sound_test.moc"
