#pragma once
// The system services behind TUtility's stand-ins: the work area from the primary screen, the
// screen-saver switch over the session bus, and the power-off through logind on the system bus.
#include <QString>

#include <optional>

#include "util/utility.h"

// The primary screen's available geometry as Left, Top, Right, Bottom (Right and Bottom just outside);
// 0,0,0,0 when there is no screen.
WorkArea primaryWorkArea();

// Asks logind to power the machine off (not forced, no interactive authorisation).
// True when logind accepted the request.
bool requestPowerOff();

// org.freedesktop.ScreenSaver Inhibit/UnInhibit. Switching off takes one inhibition and keeps its
// cookie; switching back on releases exactly that one, so a screen saver that was off before stays
// off. Without the bus or the service nothing happens.
class ScreenSaverSwitch {
 public:
  // connectionName: a connection opened with QDBusConnection::connectToBus; empty = the session bus.
  explicit ScreenSaverSwitch(QString connectionName = {}) : connectionName_(std::move(connectionName)) {}

  void setActive(bool active);
  bool inhibited() const { return cookie_.has_value(); }

 private:
  QString connectionName_;
  std::optional<uint> cookie_;
};

// Installs the work area, the screen-saver switch and the power-off into `Utility`.
void installSystemServices();
