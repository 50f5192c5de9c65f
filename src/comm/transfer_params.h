#pragma once
// The snapshot of the current setting set that one transfer works with, and the driver's
// XON/XOFF levels that the set's buffer index selects.
#include <string>

#include "config/comm_setting.h"

struct TTransferParams {
  int Speed = 0;         // baud-rate index 0..6 (6 = tape punch or tape reader)
  int Code = 0;          // send: 0 ISO, 1 EIA, 2 ASCII, 3 free; receive: 0 auto, 1 ASCII, 2 EIA, 3 ISO, 4 free
  int StopBits = 0;      // 0 one, 1 two, other one and a half
  std::string PortName;  // UTF-8
  int StartSignal = 0;   // 0 start on the NC's signal, 1 without it
  int StartChar = 0;     // send only
  int EndChar = 0;       // send only
  int FeedLength = 0;    // send only
  int BufferIndex = 0;
  int WaitMs = 0;        // send only
  int FlowControl = 0;   // 0 XON/XOFF, 1 RTS/CTS
  int LineEnd = 0;
  int DncMode = 0;       // send only
  int PrefixChange = 0;  // receive only
  int SpaceMode = 0;     // receive only
  int PercentMode = 0;   // receive only

  // Copies the members of the direction (kind 2 = receive, else send) from the set; the members
  // only the other direction fills keep their values.
  void Take(const TCommSetting& set, int kind);
};

// XonLim and XoffLim of the buffer index; false (and nothing written) outside the table.
bool SendBufferLimits(int index, int& xonLim, int& xoffLim);
bool ReceiveBufferLimits(int index, int& xonLim, int& xoffLim);
