/*
 * Checks the Qt-backed system services: the work area read from the primary screen, their
 * installation into Utility, and the screen-saver switch talking to D-Bus. The bus cases start one
 * private dbus-daemon on first use and share its address through address_, and cleanupTestCase
 * stops it. FakeScreenSaver is exported on that bus from its own thread and records each call it
 * gets, so a test can compare the exact Inhibit and UnInhibit sequence that a switch produced.
 * Each bus case uses its own named connection and disconnects that name at its end.
 */
#include "util/qt/system_services.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QMutex>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

// Stands in for the desktop's screen-saver service on a private bus; it runs in its own thread so
// that the blocking calls of the switch get their answers.
class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public:
  // Returns the list by value under the mutex, because the slots append on the service thread
  // while the test thread reads.
  QStringList calls() {
    QMutexLocker lock(&mutex_);
    return calls_;
  }

 public slots:
  // The cookie is pre-incremented from next_, so the first Inhibit answers 42 and records "Inhibit
  // 42"; the expected lists in the switch test depend on this start value.
  uint Inhibit(const QString& application, const QString& reason) {
    QMutexLocker lock(&mutex_);
    calls_ << QString("Inhibit %1").arg(++next_);
    Q_UNUSED(application);
    Q_UNUSED(reason);
    return next_;
  }
  // Records the cookie exactly as received, so the test sees whether the switch handed back the
  // one that Inhibit gave.
  void UnInhibit(uint cookie) {
    QMutexLocker lock(&mutex_);
    calls_ << QString("UnInhibit %1").arg(cookie);
  }

 private:
  QMutex mutex_;
  QStringList calls_;
  // One below the first cookie handed out.
  uint next_ = 41;
};

class SystemServicesTest : public QObject {
  Q_OBJECT

 private slots:
  void workAreaIsTheAvailableGeometryWithOuterRightAndBottom();
  void installedServicesReachUtility();
  void screenSaverWithoutABusDoesNothing();
  void screenSaverSwitchRestoresWhatItChanged();
  void screenSaverWithoutTheServiceDoesNothing();
  void cleanupTestCase();

 private:
  bool startPrivateBus();

  // The private bus process and its address; an empty address means no bus has been started yet.
  QProcess daemon_;
  QString address_;
};

void SystemServicesTest::workAreaIsTheAvailableGeometryWithOuterRightAndBottom() {
  QScreen* screen = QGuiApplication::primaryScreen();
  QVERIFY(screen);
  QRect r = screen->availableGeometry();
  WorkArea w = primaryWorkArea();
  QCOMPARE(w.Left, r.left());
  QCOMPARE(w.Top, r.top());
  // Right and Bottom are exclusive edges, one past QRect::right() and bottom(): a screen 1920 wide
  // at x 0 gives Right 1920, not 1919.
  QCOMPARE(w.Right, r.x() + r.width());
  QCOMPARE(w.Bottom, r.y() + r.height());
  QVERIFY(w.Right > w.Left && w.Bottom > w.Top);
}

void SystemServicesTest::installedServicesReachUtility() {
  installSystemServices();
  WorkArea w = Utility.GetWorkArea(), p = primaryWorkArea();
  QCOMPARE(w.Left, p.Left);
  QCOMPARE(w.Top, p.Top);
  QCOMPARE(w.Right, p.Right);
  QCOMPARE(w.Bottom, p.Bottom);
  // The power-off handler is installed too but is never called here.
  Utility.SetScreenSaverSwitch({});
  Utility.SetPowerOffHandler({});
}

void SystemServicesTest::screenSaverWithoutABusDoesNothing() {
  // A unix path that does not exist gives a named connection that is not connected, and a switch
  // built on that name must stay uninhibited both ways.
  QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent/tesvo-bus", "nobus");
  QVERIFY(!none.isConnected());
  ScreenSaverSwitch sw("nobus");
  sw.setActive(false);
  QVERIFY(!sw.inhibited());
  sw.setActive(true);
  QVERIFY(!sw.inhibited());
  QDBusConnection::disconnectFromBus("nobus");

  // The default switch is tried only when the session bus is not connected, so on a running
  // desktop session this part is skipped.
  if (!QDBusConnection::sessionBus().isConnected()) {
    ScreenSaverSwitch session;
    session.setActive(false);
    QVERIFY(!session.inhibited());
    session.setActive(true);
  }
}

// Starts dbus-daemon once per run and keeps its first output line as the address; later calls
// return true at once. It returns false, and the caller skips, when the program is not found, does
// not start within 5 s, or prints no line.
bool SystemServicesTest::startPrivateBus() {
  if (!address_.isEmpty()) return true;
  if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return false;
  daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
  if (!daemon_.waitForStarted(5000)) return false;
  // Waits for a whole line; waitForReadyRead returns false after 5 s without output, which ends
  // the loop with whatever has arrived.
  while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
  }
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  return !address_.isEmpty();
}

void SystemServicesTest::screenSaverSwitchRestoresWhatItChanged() {
  if (!startPrivateBus()) QSKIP("no dbus-daemon to host a private bus");
  QThread serviceThread;
  // Created without a parent so that it can move to the thread; deleteLater on finished destroys
  // it on that thread once it quits.
  auto* fake = new FakeScreenSaver;
  fake->moveToThread(&serviceThread);
  connect(&serviceThread, &QThread::finished, fake, &QObject::deleteLater);
  serviceThread.start();
  {
    QDBusConnection svc = QDBusConnection::connectToBus(address_, "svc");
    QVERIFY(svc.isConnected());
    QVERIFY(svc.registerObject("/org/freedesktop/ScreenSaver", fake, QDBusConnection::ExportAllSlots));
    QVERIFY(svc.registerService("org.freedesktop.ScreenSaver"));
    // A second connection plays the application's side, and the switches are built on its name.
    QVERIFY(QDBusConnection::connectToBus(address_, "client").isConnected());

    ScreenSaverSwitch untouched("client");
    untouched.setActive(true);  // never switched off: turning on asks nothing
    QCOMPARE(fake->calls(), QStringList());

    ScreenSaverSwitch sw("client");
    sw.setActive(false);
    QVERIFY(sw.inhibited());
    sw.setActive(false);  // already off: one inhibition only
    // Both off calls together produced a single Inhibit, answered with the fake's first cookie.
    QCOMPARE(fake->calls(), QStringList{"Inhibit 42"});
    sw.setActive(true);
    QVERIFY(!sw.inhibited());
    sw.setActive(true);
    // The second on call adds nothing once the cookie has been handed back.
    QCOMPARE(fake->calls(), (QStringList{"Inhibit 42", "UnInhibit 42"}));

    svc.unregisterObject("/org/freedesktop/ScreenSaver");
    svc.unregisterService("org.freedesktop.ScreenSaver");
  }
  // The block above has ended, so the QDBusConnection objects are gone before their names are
  // disconnected.
  QDBusConnection::disconnectFromBus("svc");
  QDBusConnection::disconnectFromBus("client");
  // quit, then wait, so that the fake's deleteLater has run on its own thread before serviceThread
  // is destroyed.
  serviceThread.quit();
  serviceThread.wait();
}

// A bus on which no process owns the screen-saver name: switching off must fail quietly, and
// inhibited stays false.
void SystemServicesTest::screenSaverWithoutTheServiceDoesNothing() {
  if (!startPrivateBus()) QSKIP("no dbus-daemon to host a private bus");
  QVERIFY(QDBusConnection::connectToBus(address_, "lonely").isConnected());
  ScreenSaverSwitch sw("lonely");
  sw.setActive(false);
  QVERIFY(!sw.inhibited());
  sw.setActive(true);
  QVERIFY(!sw.inhibited());
  QDBusConnection::disconnectFromBus("lonely");
}

// terminate first, then kill if the daemon has not finished within 5 s; the last wait reaps the
// killed process.
void SystemServicesTest::cleanupTestCase() {
  if (daemon_.state() != QProcess::NotRunning) {
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) daemon_.kill();
    daemon_.waitForFinished(5000);
  }
}

QTEST_MAIN(SystemServicesTest)
#include "system_services_test.moc"
