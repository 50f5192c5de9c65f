#pragma once
// What a serial line on this platform can take. Shared by the termios back end and the test fake,
// so that a procedure under test fails on the same settings as it would on a real port.
#include "comm/serial_line.h"

// The speeds a line accepts (baud).
inline constexpr int kLineSpeeds[] = {1200, 2400, 4800, 9600, 14400, 19200};

bool lineSpeedSupported(int baud);

// False for an unknown speed, data bits other than 7 or 8, and 1.5 stop bits (Linux has none).
bool lineSettingsSupported(const LineSettings& s);
