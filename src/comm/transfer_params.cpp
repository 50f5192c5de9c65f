/*
 * Copies one direction's values from a setting set into the transfer snapshot, and maps a buffer
 * index to a pair of XON/XOFF levels through two fixed tables. Both lookups go through one
 * bounds-checked template.
 */
#include "comm/transfer_params.h"

void TTransferParams::Take(const TCommSetting& set, int kind) {
  // Receive copies no start or end character, feed, wait or DNC mode, and send copies no prefix,
  // space or percent mode, so those members keep earlier values.
  if (kind == 2) {
    Speed = set.ReadSpeed;
    Code = set.ReadCode;
    StopBits = set.ReadStopBits;
    PortName = set.ReadPort;
    StartSignal = set.ReadStartSignal;
    BufferIndex = set.ReadBuffer;
    FlowControl = set.ReadFlowControl;
    LineEnd = set.ReadLineEnd;
    PrefixChange = set.ReadPrefixChange;
    SpaceMode = set.ReadSpaces;
    PercentMode = set.ReadPercent;
    return;
  }
  Speed = set.SendSpeed;
  Code = set.SendCode;
  StopBits = set.SendStopBits;
  PortName = set.SendPort;
  StartSignal = set.SendStartSignal;
  StartChar = set.SendStartChar;
  EndChar = set.SendEndChar;
  FeedLength = set.SendFeed;
  BufferIndex = set.SendBuffer;
  WaitMs = set.SendWaitMs;
  FlowControl = set.SendFlowControl;
  LineEnd = set.SendLineEnd;
  DncMode = set.SendDnc;
}

namespace {
struct Limits {
  int xon, xoff;
};
// Twenty rows, one for each send buffer index from 0 to 19.
constexpr Limits kSend[] = {{0, 2},   {0, 3},   {0, 4},   {0, 5},    {0, 6},    {0, 7},   {4, 8},
                            {4, 9},   {5, 10},  {5, 20},  {5, 30},   {10, 40},  {10, 50}, {20, 100},
                            {40, 150}, {60, 200}, {80, 250}, {100, 300}, {150, 400}, {200, 500}};
// Seven rows, one for each receive buffer index from 0 to 6.
constexpr Limits kReceive[] = {{128, 512},   {256, 1024},  {512, 2048}, {1024, 3072},
                               {2048, 4096}, {3072, 5120}, {4096, 6144}};

template <size_t N>
bool Lookup(const Limits (&table)[N], int index, int& xonLim, int& xoffLim) {
  // N is the table's own row count. A negative or too-large index returns false and leaves both
  // outputs as the caller had them.
  if (index < 0 || index >= static_cast<int>(N)) return false;
  xonLim = table[index].xon;
  xoffLim = table[index].xoff;
  return true;
}
}  // namespace

bool SendBufferLimits(int index, int& xonLim, int& xoffLim) { return Lookup(kSend, index, xonLim, xoffLim); }
bool ReceiveBufferLimits(int index, int& xonLim, int& xoffLim) {
  return Lookup(kReceive, index, xonLim, xoffLim);
}
