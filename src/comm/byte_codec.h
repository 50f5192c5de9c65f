#pragma once
// Tape codes of the serial line: ISO (even parity in bit 7), EIA (the punched-tape table) and the
// control bytes that the NC and the program exchange around the data.
#include <cstdint>
#include <string>

namespace ctl {
constexpr uint8_t NUL = 0x00;
constexpr uint8_t ENQ = 0x05;
constexpr uint8_t LF = 0x0A;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t DC1 = 0x11;  // resume
constexpr uint8_t DC2 = 0x12;
constexpr uint8_t DC3 = 0x13;  // pause (or 0x93, see PauseByte)
constexpr uint8_t DC4 = 0x14;  // end
constexpr uint8_t CAN = 0x18;  // cancel
}  // namespace ctl

// The tape code of a transfer, as two flags: (ISO) ISO, (EIA) EIA, both raw, neither = not known yet.
struct TCodeMode {
  bool Iso = false;
  bool Eia = false;

  bool IsIso() const { return Iso && !Eia; }
  bool IsEia() const { return Eia && !Iso; }
  bool IsRaw() const { return Iso && Eia; }
  bool IsNone() const { return !Iso && !Eia; }
  static TCodeMode None() { return {false, false}; }
  static TCodeMode IsoCode() { return {true, false}; }
  static TCodeMode EiaCode() { return {false, true}; }
  static TCodeMode Raw() { return {true, true}; }
  bool operator==(const TCodeMode&) const = default;
};

namespace codec {

// The pause byte: 0x93 when the option asks for it, else 0x13.
inline uint8_t PauseByte(bool dc3Is93) { return dc3Is93 ? 0x93 : 0x13; }

// Number of one bits among the eight bits of b.
inline int OneBits(uint8_t b) { return __builtin_popcount(b); }

// ISO: bit 7 set when the byte has an odd number of one bits (so 7-bit characters get even parity;
// a byte that already has bit 7 set comes back unchanged).
inline uint8_t IsoEncode(uint8_t ch) { return (OneBits(ch) & 1) ? static_cast<uint8_t>(ch | 0x80) : ch; }
inline uint8_t IsoDecode(uint8_t b) { return static_cast<uint8_t>(b & 0x7F); }

// EIA: the character of an EIA byte, 0 for a byte outside the table.
uint8_t EiaDecode(uint8_t b);
// Every EIA code punches the parity track (an odd number of one bits): a byte with an even number
// was damaged on the way, whatever it decodes to.
inline bool EiaParityOk(uint8_t b) { return (OneBits(b) & 1) != 0; }
// The EIA byte of a character; false when EIA cannot code it. DC1 to DC4 pass unchanged. The pause
// byte 0x93 is no EIA code: it goes out only as the program's own control byte, never as data.
bool EiaEncode(uint8_t ch, uint8_t& out);

// A byte as messages and the log name it: "0x87".
std::string HexText(uint8_t b);

// Code detection from one received byte: an odd number of one bits means EIA, an even one ISO.
inline TCodeMode DetectCode(uint8_t b) { return EiaParityOk(b) ? TCodeMode::EiaCode() : TCodeMode::IsoCode(); }

}  // namespace codec
