/*
 * Accepts line settings only when the speed appears in kLineSpeeds, data bits are 7 or 8, and stop
 * bits aren't 1.5.
 */
#include "comm/line_support.h"

bool lineSpeedSupported(int baud) {
  for (int speed : kLineSpeeds) {
    if (speed == baud) return true;
  }
  return false;
}

bool lineSettingsSupported(const LineSettings& s) {
  if (!lineSpeedSupported(s.baudRate)) return false;
  if (s.dataBits != 7 && s.dataBits != 8) return false;
  if (s.stopBits == StopBits::OnePointFive) return false;
  return true;
}
