#pragma once
// The call stack of a running DNC send and the start line chosen in the DNC dialog.
#include <array>
#include <string>

struct TDncState {
  // Ten slots: calls can be made at levels 0 to 8, so at most nine calls nest.
  static constexpr int kSlots = 10;

  int Level = 0;                                // 0 = the start program
  std::array<int, kSlots> ReturnLine{};         // by the caller's level: line after the call line
  std::array<std::string, kSlots> LevelLabel{}; // by the caller's level: the transfer label then (UTF-8)
  std::array<int, kSlots> RepeatCount{};        // by the called level: passes that remain
  std::array<int, kSlots> SubStart{};           // by the called level: first line after its header
  std::string CallRest;                         // pending remainder of the last call line (code page 932)
  int StartLine = 0;                            // 1-based header line of the start program; 0 = none
};
