/*
 * Connects TUtility's three installable hooks to the desktop: the primary screen's work area from
 * Qt, a screen-saver inhibition over the session bus and a power-off request to logind over the
 * system bus. Until installSystemServices runs, Utility's GetWorkArea, ScreenSaverActive and
 * PowerOff give their empty results, and each bus call blocks for at most the shared timeout.
 */
#include "util/qt/system_services.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

namespace {

constexpr int kCallTimeoutMs = 3000;

// An empty name means the session bus; any other name must be a connection already opened under
// that name.
QDBusConnection busFor(const QString& name) {
  return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}

QString applicationName() {
  QString name = QCoreApplication::applicationName();
  return name.isEmpty() ? QStringLiteral("TesvoV3") : name;
}

}  // namespace

WorkArea primaryWorkArea() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  QRect r = screen->availableGeometry();
  // Width and height become exclusive edges: a screen at x 0 with width 1920 gives Right 1920.
  return WorkArea{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

bool requestPowerOff() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PowerOff");
  // The single boolean argument is logind's interactive flag, passed as false.
  call << false;
  return bus.call(call, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

void ScreenSaverSwitch::setActive(bool active) {
  // Off while we hold an inhibition, or on while we hold none: already as asked.
  if (active ? !cookie_ : cookie_.has_value()) return;
  QDBusConnection bus = busFor(connectionName_);
  if (!bus.isConnected()) return;
  const QString service = "org.freedesktop.ScreenSaver", path = "/org/freedesktop/ScreenSaver";
  if (!active) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, "Inhibit");
    call << applicationName() << QStringLiteral("NC data transfer");
    QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    // Only a reply that carries a cookie counts; after any failure no cookie is kept, so switching
    // back on later makes no call.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
      cookie_ = reply.arguments().first().toUInt();
  } else {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, "UnInhibit");
    call << *cookie_;
    bus.call(call, QDBus::Block, kCallTimeoutMs);
    // Whether or not the service answered, the inhibition ends with our claim to it: a service
    // that restarted no longer holds it.
    cookie_.reset();
  }
}

void installSystemServices() {
  Utility.SetWorkAreaProvider(&primaryWorkArea);
  // The lambda holds the shared switch, so every copy of the function uses one switch and its
  // cookie, and the switch lives as long as Utility keeps the function.
  auto screenSaver = std::make_shared<ScreenSaverSwitch>();
  Utility.SetScreenSaverSwitch([screenSaver](bool active) { screenSaver->setActive(active); });
  Utility.SetPowerOffHandler(&requestPowerOff);
}
