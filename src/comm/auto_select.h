#pragma once
// The selection number of the automatic port switch: digits choose a switch position, "-" is a
// pause of 3 s between switches in a chain.
#include <string>
#include <string_view>

// The number last confirmed in the port-switch dialog; empty at start.
inline std::string AutoSelectNumber;

constexpr size_t kAutoSelectMaxLength = 3;

inline bool IsAutoSelectChar(char c) { return (c >= '0' && c <= '5') || c == '-'; }

// Every character is one of "012345-" and there are at most three (the empty text passes: the
// port set-up refuses it itself).
inline bool IsValidAutoSelectNumber(std::string_view s) {
  if (s.size() > kAutoSelectMaxLength) return false;
  for (char c : s)
    if (!IsAutoSelectChar(c)) return false;
  return true;
}
