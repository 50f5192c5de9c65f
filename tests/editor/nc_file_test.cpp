#include "editor/nc_file.h"

#include <gtest/gtest.h>

TEST(NcFile, KindByTheFirstTwoBytes) {
  EXPECT_EQ(detectFileKind("\xFE\xFF"), NcFileKind::Utf16BigEndian);
  EXPECT_EQ(detectFileKind("\xFF\xFE\x41"), NcFileKind::Utf16LittleEndian);
  EXPECT_EQ(detectFileKind("\xEF\xBB"), NcFileKind::Utf8WithMark);  // the third byte is not tested
  EXPECT_EQ(detectFileKind("\xEF"), NcFileKind::Plain);
  EXPECT_EQ(detectFileKind("O1000\r\n"), NcFileKind::Plain);
}

TEST(NcFile, MarkedTexts) {
  // Big endian is trimmed (its final line break goes), little endian is not.
  std::string be("\xFE\xFF\0O\0" "1\0\r\0\n", 10);
  std::string le("\xFF\xFEO\0" "1\0\r\0\n\0", 10);
  EXPECT_EQ(decodeMarkedText(NcFileKind::Utf16BigEndian, be), "O1");
  EXPECT_EQ(decodeMarkedText(NcFileKind::Utf16LittleEndian, le), "O1\r\n");
  EXPECT_EQ(decodeMarkedText(NcFileKind::Utf8WithMark, "\xEF\xBB\xBFO1 あ"), "O1 あ");
}

TEST(NcFile, PlainTextWithANulIsNotCutSilently) {
  EXPECT_EQ(decodePlainText(""), "");
  EXPECT_EQ(decodePlainText(std::string("%\0\r\nO1\r\n", 8)), "");
  EXPECT_EQ(decodePlainText(std::string("O1\r\nG01\0X1\r\n", 12)), "");
  EXPECT_EQ(decodePlainText("O1\r\n\x82\xA0"), "O1\r\nあ");
}

TEST(NcFile, LineByLineFallback) {
  struct Case { std::string in; std::vector<std::string> out; };
  const Case cases[] = {
      {std::string("\0\0%\r\nO1\r\nG0\r\n", 13), {"O1", "G0"}},   // the first line is cut at its NUL
      {"A\nB\n", {"A", "B"}},                                       // a final LF: last line once
      {"A\r\n\r\nB", {"A", "B"}},                                   // empty lines are dropped
      {std::string("AB\0CD\r\nE", 8), {"AB", "E"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitLinesForFallback(c.in), c.out);

  std::vector<std::string> long_ = splitLinesForFallback(std::string(1200, 'X') + "\r\n");
  ASSERT_EQ(long_.size(), 3u);
  EXPECT_EQ(long_[0].size(), 499u);
  EXPECT_EQ(long_[1].size(), 499u);
  EXPECT_EQ(long_[2].size(), 202u);
}

// Where the piece limit and the line feed meet: a line of 498 bytes fits with its LF, one of 499
// leaves its LF as a piece of its own (dropped, being empty), one of 500 gives a second piece.
TEST(NcFile, LineByLinePieceBoundaries) {
  for (size_t n : {497u, 498u, 499u, 500u, 998u}) {
    std::string in = std::string(n, 'X') + "\nAB\n";
    std::vector<std::string> expected;
    for (size_t left = n; left > 0; left -= std::min<size_t>(left, 499))
      expected.emplace_back(std::min<size_t>(left, 499), 'X');
    expected.emplace_back("AB");
    EXPECT_EQ(splitLinesForFallback(in), expected) << n;
  }
  // NUL bytes and no line feed at all: every piece is cut at its first NUL.
  std::string noLf;
  for (int i = 0; i < 4; ++i) noLf += std::string(10, 'G') + '\0' + std::string(488, 'Z');
  std::vector<std::string> pieces = splitLinesForFallback(noLf);
  EXPECT_EQ(pieces, std::vector<std::string>(4, std::string(10, 'G')));
}

TEST(NcFile, SizeTexts) {
  EXPECT_EQ(formatDataSize(1000, true), "2.54ﾒｰﾄﾙ");
  EXPECT_EQ(formatDataSize(1000, false), "1000ﾊﾞｲﾄ");
  EXPECT_EQ(formatDataSize(1536, false), "1.500KB");
}

TEST(NcFile, FolderOf) {
  EXPECT_EQ(folderOf("/home/a/x.nc"), "/home/a");
  EXPECT_EQ(folderOf("/x.nc"), "/");
}
