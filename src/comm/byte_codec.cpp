/*
 * Builds the EIA tables once, on first use, from one list of character–code pairs, and answers
 * decode and encode lookups and the hex text of a byte. Decode maps all 256 byte values to a
 * character, 0 where the list has none; encode maps a character to its code, -1 where EIA cannot
 * code it.
 */
#include "comm/byte_codec.h"

#include <array>
#include <cstdio>

namespace codec {
namespace {

struct EiaPair {
  char ch;
  uint8_t code;
};

// One table for both directions (":" is written as "O" and never read back as ":").
constexpr EiaPair kEia[] = {
    {'0', 0x20}, {'1', 0x01}, {'2', 0x02}, {'3', 0x13}, {'4', 0x04}, {'5', 0x15}, {'6', 0x16},
    {'7', 0x07}, {'8', 0x08}, {'9', 0x19}, {'A', 0x61}, {'B', 0x62}, {'C', 0x73}, {'D', 0x64},
    {'E', 0x75}, {'F', 0x76}, {'G', 0x67}, {'H', 0x68}, {'I', 0x79}, {'J', 0x51}, {'K', 0x52},
    {'L', 0x43}, {'M', 0x54}, {'N', 0x45}, {'O', 0x46}, {'P', 0x57}, {'Q', 0x58}, {'R', 0x49},
    {'S', 0x32}, {'T', 0x23}, {'U', 0x34}, {'V', 0x25}, {'W', 0x26}, {'X', 0x37}, {'Y', 0x38},
    {'Z', 0x29}, {'%', 0x0B}, {'(', 0x1A}, {')', 0x4A}, {'+', 0x70}, {'-', 0x40}, {'/', 0x31},
    {'.', 0x6B}, {'&', 0x0E}, {',', 0x3B}, {'\n', 0x80}, {' ', 0x10},
};

struct Tables {
  std::array<uint8_t, 256> decode{};
  std::array<int16_t, 256> encode{};
  Tables() {
    encode.fill(-1);
    for (const EiaPair& p : kEia) {
      decode[p.code] = static_cast<uint8_t>(p.ch);
      encode[static_cast<uint8_t>(p.ch)] = p.code;
    }
    // ':' takes 'O''s code 0x46 after the loop, so decoding 0x46 still gives 'O'.
    encode[':'] = 0x46;
    for (uint8_t c = 0x11; c <= 0x14; ++c) encode[c] = c;
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

uint8_t EiaDecode(uint8_t b) { return tables().decode[b]; }

bool EiaEncode(uint8_t ch, uint8_t& out) {
  int16_t code = tables().encode[ch];
  // A -1 entry leaves out untouched.
  if (code < 0) return false;
  out = static_cast<uint8_t>(code);
  return true;
}

std::string HexText(uint8_t b) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", b);
  return hex;
}

}  // namespace codec
