#include "util/cp932.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

TEST(Cp932, DecodesKanaKanjiAndAscii) {
  EXPECT_EQ(cp932::toUtf8("O1234\r\n"), "O1234\r\n");
  EXPECT_EQ(cp932::toUtf8("\x82\xA0"), "あ");
  EXPECT_EQ(cp932::toUtf8("\xB1"), "ｱ");
  EXPECT_EQ(cp932::toUtf8("\x81\x5B"), "ー");
  // 0x5C and 0x7E stay the ASCII backslash and tilde (not yen sign and overline).
  EXPECT_EQ(cp932::toUtf8("\\~"), "\\~");
  EXPECT_EQ(cp932::toCp932("ﾌﾟﾛｸﾞﾗﾑ番号"), "\xCC\xDF\xDB\xB8\xDE\xD7\xD1\x94\xD4\x8D\x86");
}

TEST(Cp932, EveryByteStringSurvivesTheRoundTrip) {
  // Invalid singles, lone lead bytes, a lead byte at the end, NEC/IBM duplicates, NUL.
  const std::string cases[] = {
      std::string("\x80\xA0\xFD\xFE\xFF", 5), "\x82", "abc\x82", "\x82\x20", "\xED\x40\xFA\x5C",
      "\x87\x90\x81\xE0", std::string("a\0b", 3), "\x81\x81", "\xF0\x40"};
  for (const std::string& c : cases) {
    bool lossless = false;
    EXPECT_EQ(cp932::toCp932(cp932::toUtf8(c), &lossless), c);
    EXPECT_TRUE(lossless);
  }
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string s(rng() % 64, '\0');
    for (char& ch : s) ch = static_cast<char>(rng());
    ASSERT_EQ(cp932::toCp932(cp932::toUtf8(s)), s);
  }
}

namespace {
// The text that stands for a byte that is no character.
std::string unknownByte(unsigned char b) {
  const char32_t cp = 0xF700 + b;
  return {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
          static_cast<char>(0x80 | (cp & 0x3F))};
}
}  // namespace

// A lead byte and its trail byte are one character, or else two unknown bytes: never a character
// that is not in the file, and never is the trail byte taken as the start of the next character.
TEST(Cp932, ADoubleByteCodeIsNeverSplit) {
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!cp932::isLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string text = cp932::toUtf8(pair + "A");
      ASSERT_EQ(cp932::toCp932(text), pair + "A") << std::hex << lead << trail;
      ASSERT_GE(text.size(), 2u);
      ASSERT_EQ(text.back(), 'A') << std::hex << lead << trail;
      // One character that is these very bytes, or the two bytes as unknown ones.
      const std::string shown = text.substr(0, text.size() - 1);
      if (shown == unknownByte(lead) + unknownByte(trail)) continue;
      const auto characters = std::count_if(shown.begin(), shown.end(), [](char c) { return (c & 0xC0) != 0x80; });
      ASSERT_EQ(characters, 1) << std::hex << lead << trail;
      ASSERT_EQ(cp932::toCp932(shown), pair) << std::hex << lead << trail;
    }
  }
  // Codes with a second form (NEC row 13, the NEC-selected IBM rows, the IBM rows).
  EXPECT_EQ(cp932::toUtf8("\x87\x9A\x41"), unknownByte(0x87) + unknownByte(0x9A) + "A");
  EXPECT_EQ(cp932::toUtf8("\x87\x9A\x87\x90"),
            unknownByte(0x87) + unknownByte(0x9A) + unknownByte(0x87) + unknownByte(0x90));
  EXPECT_EQ(cp932::toUtf8("\xED\x40\x41"), unknownByte(0xED) + unknownByte(0x40) + "A");
  EXPECT_EQ(cp932::toUtf8("\xFA\x5B\x41"), unknownByte(0xFA) + unknownByte(0x5B) + "A");
  // A typed character becomes its standard code.
  EXPECT_EQ(cp932::toCp932("∵≒￢"), "\x81\xE6\x81\xE0\x81\xCA");
}

TEST(Cp932, CharactersCp932LacksAreReported) {
  bool lossless = true;
  EXPECT_EQ(cp932::toCp932("a\xF0\x9F\x98\x80" "b€", &lossless), "a?b?");
  EXPECT_FALSE(lossless);
}

// What to name when a text cannot go out as it stands: each character CP932 lacks once, or the whole
// text when only its bytes together read back otherwise; nothing when it goes out as it stands.
TEST(Cp932, MissingCharactersNameWhatIsNotLossless) {
  const struct {
    std::string text;
    std::string missing;
  } cases[] = {
      {"O1000(A?B)", ""},
      {"加工～A", ""},  // U+FF5E, which CP932 holds
      {"加工〜A", "〜"},  // U+301C, which it lacks
      {"é〜É〜é", "é〜É"},
      {cp932::toUtf8("X\x81") + "@", cp932::toUtf8("X\x81") + "@"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp932::missingCharacters(c.text), c.missing) << c.text;
    bool lossless = false;
    cp932::toCp932(c.text, &lossless);
    EXPECT_EQ(lossless, c.missing.empty()) << c.text;
  }
}

// A name copied from another system: the bytes that are no Shift-JIS character, in order.
TEST(Cp932, StrayBytesAreThoseThatAreNoCharacter) {
  EXPECT_EQ(cp932::strayBytes("\x83\x65\x83\x58\x83\x67.nc"), "");   // テスト.nc
  EXPECT_EQ(cp932::strayBytes("\xB1\x81"), "\x81");                   // ｱ, then a lead byte at the end
  EXPECT_EQ(cp932::strayBytes("caf\xE9.nc"), "\xE9");                  // a lead byte without its trail byte
  EXPECT_EQ(cp932::strayBytes("\x80\xA0\xFD"), "\x80\xA0\xFD");
  // Second codes of a character are codes all the same; a pair in an empty row is none.
  EXPECT_EQ(cp932::strayBytes("\xED\x40\xEE\xF9\x87\x90\xFA\x4A\xF0\x40"), "");
  EXPECT_EQ(cp932::strayBytes("A\x85\x40" "B"), "\x85\x40");
}

// Each name of a path is read on its own: a UTF-8 name as it is, any other as code page 932 bytes.
TEST(Cp932, PathTextReadsEachNameOnItsOwn) {
  const std::string sjis = "\x83\x5C\x83\x74\x83\x67";  // ソフト
  struct Case {
    std::string path, text, bytes;
  } cases[] = {
      {"/d/ソフト/a.nc", "/d/ソフト/a.nc", "/d/" + sjis + "/a.nc"},
      {"/d/" + sjis + "/ソ表.nc", "/d/ソフト/ソ表.nc", "/d/" + sjis + "/\x83\x5C\x95\x5C.nc"},
      {"/d/caf\xE9/", "/d/caf\uF7E9/", "/d/caf\xE9/"},
      {"\xED\x40.nc", "\uF7ED\uF740.nc", "\xED\x40.nc"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp932::pathText(c.path), c.text) << c.text;
    EXPECT_EQ(cp932::pathBytes(c.path), c.bytes) << c.text;
  }
}

TEST(Cp932, CodePointsText) {
  EXPECT_EQ(cp932::codePointsText("〜é"), "U+301C U+00E9");
  EXPECT_EQ(cp932::codePointsText("A\xF0\x9F\x94\xA7"), "U+0041 U+1F527");
  EXPECT_EQ(cp932::codePointsText(""), "");
}

// Text that holds a kept stray byte can be edited so that its bytes read back as other text: a lead
// byte escape that meets a trail byte after a deleted line break, or one before a lead escape.
TEST(Cp932, BytesThatReadBackAsOtherTextAreNotLossless) {
  struct Case { std::string stray; std::string after; bool lossless; };
  const Case cases[] = {
      {"X\x81", "@", false},        // 81 40 reads back as U+3000
      {"X\x81", "A", false},        // 81 41 is a character too
      {"X\x81", "\r\n@", true},    // the line break keeps them apart
      {"X\x81", "", true},
      {"\xFD", "@", true},           // not a lead byte: nothing to pair with
  };
  for (const Case& c : cases) {
    std::string text = cp932::toUtf8(c.stray) + c.after;
    bool lossless = !c.lossless;
    std::string bytes = cp932::toCp932(text, &lossless);
    EXPECT_EQ(bytes, c.stray + c.after);
    EXPECT_EQ(lossless, c.lossless) << c.after;
    EXPECT_EQ(lossless, cp932::toUtf8(bytes) == text);
  }
}

TEST(Cp932, WellFormedUtf8) {
  for (const char* ok : {"", "abc", "加工〜A", "caf\xC3\xA9", "\xF0\x9F\x94\xA7", "\xEF\xBB\xBF", "\xF4\x8F\xBF\xBF"})
    EXPECT_TRUE(cp932::isUtf8(ok)) << ok;
  for (const char* bad : {"\x82\xa0", "a\xC3", "\xE3\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                          "\xF4\x90\x80\x80", "\xFF", "\xC3\x28"})
    EXPECT_FALSE(cp932::isUtf8(bad)) << bad;
}

TEST(Cp932, Utf16BothOrders) {
  EXPECT_EQ(cp932::utf16ToUtf8(std::string("O\0" "1\0B0", 6), false), "O1あ");
  EXPECT_EQ(cp932::utf16ToUtf8(std::string("\0O\0" "1\x30\x42", 6), true), "O1あ");
  EXPECT_EQ(cp932::utf16ToUtf8(std::string("A\0B", 3), false), "A");  // odd byte dropped
}

namespace {
// The text cut into pieces at the given places, decoded and measured piece by piece.
struct PieceResult { std::string text; size_t measured = 0; };
PieceResult decodeInPieces(const std::string& bytes, const std::vector<size_t>& cuts) {
  cp932::PieceDecoder decoder, counter;
  PieceResult r;
  size_t from = 0;
  for (size_t cut : cuts) {
    std::string_view piece(bytes.data() + from, cut - from);
    decoder.decode(piece, r.text);
    r.measured += counter.measure(piece);
    from = cut;
  }
  decoder.decode(std::string_view(bytes).substr(from), r.text);
  r.measured += counter.measure(std::string_view(bytes).substr(from));
  decoder.finish(r.text);
  r.measured += counter.measureFinish();
  return r;
}
}  // namespace

TEST(Cp932, PiecesDecodeAsTheWholeText) {
  struct Case { const char* what; std::string bytes; std::vector<size_t> cuts; };
  const Case cases[] = {
      {"a character split after its lead byte", "O1(\x83\x76\x83\x8D)", {4}},
      {"a lead byte alone in a piece", "\x83\x76\x83\x8D", {2, 3}},
      {"a lead byte that pairs with nothing", "a\x81\r\nb", {2}},
      {"a lead byte before another lead byte", "\x81\x82\xA0", {1}},
      {"a lead byte before a single-byte kana", "\x81\xB1", {1}},
      {"a lead byte at the end of the text", "G01\x82", {3}},
      {"a held lead byte at the very end", "G01\x82", {4}},
      {"CR LF split", "N1\r\nN2\r\n", {3, 7}},
      {"a NUL at a cut", std::string("N1\0N2", 5), {2, 3}},
      {"empty pieces", "\x82\xA0", {0, 0, 1, 1, 2}},
      {"a kana at a cut", "\xB1\xB2", {1}},
      {"invalid bytes at cuts", "\x80\xFD\xFE\xFF", {1, 2, 3}},
      {"a second-form code cut after its lead byte", "\x87\x9A\x41", {1}},
      {"a second-form code cut before the next byte", "\x87\x9A\x87\x90", {2, 3}},
      {"an unknown pair with an ASCII trail byte", "\xED\x40\x41", {1}},
  };
  for (const Case& c : cases) {
    PieceResult r = decodeInPieces(c.bytes, c.cuts);
    EXPECT_EQ(r.text, cp932::toUtf8(c.bytes)) << c.what;
    EXPECT_EQ(r.measured, r.text.size()) << c.what;
  }
  EXPECT_EQ(decodeInPieces("O1(\x83\x76\x83\x8D)", {4}).text, "O1(プロ)");
}

TEST(Cp932, PiecesOfAnySizeDecodeAsTheWholeText) {
  // Mostly lead bytes and kana, so that every kind of byte meets every cut.
  std::mt19937 rng(11);
  const unsigned char pool[] = {'G',  '\r', '\n', 0x00, 0x81, 0x82, 0x83, 0x9F,
                                0xE0, 0xFC, 0x40, 0xA0, 0xB1, 0x80, 0xFD};
  for (int round = 0; round < 200; ++round) {
    std::string s(rng() % 40, '\0');
    for (char& ch : s) ch = static_cast<char>(pool[rng() % sizeof pool]);
    for (size_t step = 1; step <= 5; ++step) {
      std::vector<size_t> cuts;
      for (size_t at = step; at < s.size(); at += step) cuts.push_back(at);
      PieceResult r = decodeInPieces(s, cuts);
      ASSERT_EQ(r.text, cp932::toUtf8(s)) << "piece size " << step;
      ASSERT_EQ(r.measured, r.text.size());
    }
  }
}
