#include "comm/byte_codec.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct EiaCase {
  char ch;
  uint8_t code;
};

// The whole EIA table; ":" is written like "O" and is checked apart.
const EiaCase kEiaTable[] = {
    {'0', 0x20}, {'1', 0x01}, {'2', 0x02}, {'3', 0x13}, {'4', 0x04}, {'5', 0x15}, {'6', 0x16},
    {'7', 0x07}, {'8', 0x08}, {'9', 0x19}, {'A', 0x61}, {'B', 0x62}, {'C', 0x73}, {'D', 0x64},
    {'E', 0x75}, {'F', 0x76}, {'G', 0x67}, {'H', 0x68}, {'I', 0x79}, {'J', 0x51}, {'K', 0x52},
    {'L', 0x43}, {'M', 0x54}, {'N', 0x45}, {'O', 0x46}, {'P', 0x57}, {'Q', 0x58}, {'R', 0x49},
    {'S', 0x32}, {'T', 0x23}, {'U', 0x34}, {'V', 0x25}, {'W', 0x26}, {'X', 0x37}, {'Y', 0x38},
    {'Z', 0x29}, {'%', 0x0B}, {'(', 0x1A}, {')', 0x4A}, {'+', 0x70}, {'-', 0x40}, {'/', 0x31},
    {'.', 0x6B}, {'&', 0x0E}, {',', 0x3B}, {'\n', 0x80}, {' ', 0x10},
};

TEST(EiaCodec, EveryTableEntryBothWays) {
  for (const EiaCase& c : kEiaTable) {
    uint8_t out = 0;
    ASSERT_TRUE(codec::EiaEncode(static_cast<uint8_t>(c.ch), out)) << c.ch;
    EXPECT_EQ(out, c.code) << "write " << c.ch;
    EXPECT_EQ(codec::EiaDecode(c.code), static_cast<uint8_t>(c.ch)) << "read " << int(c.code);
  }
}

TEST(EiaCodec, ColonIsWrittenAsOAndReadBackAsO) {
  uint8_t out = 0;
  ASSERT_TRUE(codec::EiaEncode(':', out));
  EXPECT_EQ(out, 0x46);
  EXPECT_EQ(codec::EiaDecode(0x46), 'O');
}

TEST(EiaCodec, BytesOutsideTheTableReadAsZero) {
  std::set<uint8_t> codes;
  for (const EiaCase& c : kEiaTable) codes.insert(c.code);
  for (int b = 0; b < 256; ++b)
    if (!codes.count(static_cast<uint8_t>(b))) {
      EXPECT_EQ(codec::EiaDecode(static_cast<uint8_t>(b)), 0) << b;
    }
}

TEST(EiaCodec, CharactersOutsideTheTableAreNotWritten) {
  for (uint8_t ch : {uint8_t('a'), uint8_t('z'), uint8_t('\r'), uint8_t('#'), uint8_t('='), uint8_t('*'),
                     uint8_t('['), uint8_t(']'), uint8_t('\t'), uint8_t(0x00), uint8_t(0xB1)}) {
    uint8_t out = 0xEE;
    EXPECT_FALSE(codec::EiaEncode(ch, out)) << int(ch);
  }
}

// DC1 to DC4 pass unchanged; the pause byte 0x93 is no EIA code (its parity is even), so a data byte
// 0x93 (the lead byte of a kanji) is not written.
TEST(EiaCodec, ControlCodesPassUnchangedButNotThePauseByte0x93) {
  for (uint8_t c = 0x11; c <= 0x14; ++c) {
    uint8_t out = 0;
    ASSERT_TRUE(codec::EiaEncode(c, out));
    EXPECT_EQ(out, c);
  }
  uint8_t out = 0;
  EXPECT_FALSE(codec::EiaEncode(0x93, out));
}

// Every EIA code has odd parity, so an even number of one bits marks a damaged byte; the codes that
// stand for no character (tab 0x3E, delete 0x7F) have odd parity too and read as 0.
TEST(EiaCodec, ParityTellsADamagedByte) {
  for (const EiaCase& c : kEiaTable) EXPECT_TRUE(codec::EiaParityOk(c.code)) << int(c.code);
  struct Case {
    uint8_t b;
    bool ok;
  } cases[] = {{0x87, false}, {0x03, false}, {0x6A, false}, {0x00, false}, {0x3E, true}, {0x7F, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(codec::EiaParityOk(c.b), c.ok) << int(c.b);
    EXPECT_EQ(codec::EiaDecode(c.b), 0) << int(c.b);
  }
}

TEST(IsoCodec, EvenParityForEverySevenBitCharacter) {
  for (int c = 0; c < 128; ++c) {
    uint8_t out = codec::IsoEncode(static_cast<uint8_t>(c));
    EXPECT_EQ(out & 0x7F, c);
    EXPECT_EQ(__builtin_popcount(out) % 2, 0) << c;
    EXPECT_EQ(codec::IsoDecode(out), c);
  }
}

TEST(IsoCodec, ExamplesAndBytesWithBitSeven) {
  EXPECT_EQ(codec::IsoEncode('A'), 0x41);
  EXPECT_EQ(codec::IsoEncode('C'), 0xC3);
  EXPECT_EQ(codec::IsoEncode('\n'), 0x0A);
  EXPECT_EQ(codec::IsoEncode('%'), 0xA5);
  EXPECT_EQ(codec::IsoEncode(0x93), 0x93);
  EXPECT_EQ(codec::IsoEncode(0x83), 0x83);
}

TEST(CodeDetection, OddOneBitsMeanEiaEvenMeanIso) {
  EXPECT_EQ(codec::DetectCode(0xA5), TCodeMode::IsoCode());
  EXPECT_EQ(codec::DetectCode(0x0B), TCodeMode::EiaCode());
  for (int b = 0; b < 256; ++b) {
    TCodeMode m = codec::DetectCode(static_cast<uint8_t>(b));
    EXPECT_EQ(m.IsEia(), __builtin_popcount(b) % 2 == 1) << b;
    EXPECT_NE(m.IsIso(), m.IsEia());
  }
}

}  // namespace
