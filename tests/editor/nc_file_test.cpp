#include "editor/nc_file.h"

#include <gtest/gtest.h>

#include "support/fifo_in_place.h"
#include "support/temp_folder.h"
#include "util/cp932.h"

TEST(NcFile, KindByTheByteOrderMark) {
  EXPECT_EQ(detectFileKind("\xFE\xFF"), NcFileKind::Utf16BigEndian);
  EXPECT_EQ(detectFileKind("\xFF\xFE\x41"), NcFileKind::Utf16LittleEndian);
  EXPECT_EQ(detectFileKind("\xEF\xBB\xBF"), NcFileKind::Utf8WithMark);
  EXPECT_EQ(detectFileKind("O1000\r\n"), NcFileKind::Plain);
}

// The UTF-8 mark is the three bytes EF BB BF; a file that only starts like it is CP932 bytes and
// comes back byte for byte when the editor's text is saved.
TEST(NcFile, OnlyTheWholeUtf8MarkMarksAFile) {
  struct Case { const char* what; std::string bytes; NcFileKind kind; std::string saved; };
  const Case cases[] = {
      {"EF BB BF", "\xEF\xBB\xBFO1\r\n", NcFileKind::Utf8WithMark, "O1\r\n"},
      {"EF BB 41", "\xEF\xBB\x41O1\r\n", NcFileKind::Plain, "\xEF\xBB\x41O1\r\n"},
      {"EF BB alone", "\xEF\xBB", NcFileKind::Plain, "\xEF\xBB"},
      {"EF alone", "\xEF", NcFileKind::Plain, "\xEF"},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    EXPECT_EQ(detectFileKind(c.bytes), c.kind) << c.what;
    const std::string text =
        c.kind == NcFileKind::Plain ? decodePlainText(c.bytes) : decodeMarkedText(c.kind, c.bytes);
    EXPECT_EQ(cp932::toCp932(text), c.saved) << c.what;
    const std::string path = dir.file("f.nc");
    writeBytes(path, c.bytes);
    for (size_t pieceBytes : {size_t{1}, size_t{2}, kFilePieceBytes})
      EXPECT_EQ(surveyFile(path, pieceBytes).kind, c.kind) << c.what << ", pieces of " << pieceBytes;
  }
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

// A file's survey (its first line end included) and its text read piece by piece agree with the
// whole-file reading, whatever the piece size: the text goes to an editor in pieces only when
// decodePlainText would take the file.
TEST(NcFile, PiecesAgreeWithTheWholeFileReading) {
  struct Case { const char* what; std::string bytes; NcFileKind kind; };
  const Case cases[] = {
      {"plain", "O1(\x83\x76\x83\x8D)\r\nG01 X1.\r\n", NcFileKind::Plain},
      {"LF lines, then CR LF", "O1\nG01 X1.\r\n", NcFileKind::Plain},
      {"a lead byte at the very end", "G01\r\n\x82", NcFileKind::Plain},
      {"one byte", "%", NcFileKind::Plain},
      {"a lone lead byte", "\x82", NcFileKind::Plain},
      {"empty", "", NcFileKind::Plain},
      {"a NUL at the start", std::string("\0O1\r\n", 5), NcFileKind::Plain},
      {"a NUL in a later piece", std::string("O1\r\nG01 X1.\r\nG00\0Z5.\r\n", 23), NcFileKind::Plain},
      {"a NUL last", std::string("O1\r\n\0", 5), NcFileKind::Plain},
      {"UTF-8 with a mark", "\xEF\xBB\xBFO1\r\n", NcFileKind::Utf8WithMark},
      {"UTF-16 big endian", std::string("\xFE\xFF\0O\0" "1", 6), NcFileKind::Utf16BigEndian},
      {"UTF-16 little endian", std::string("\xFF\xFEO\0" "1\0", 6), NcFileKind::Utf16LittleEndian},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    const std::string path = dir.file("f.nc");
    writeBytes(path, c.bytes);
    const std::string whole = decodePlainText(c.bytes);
    for (size_t pieceBytes : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, kFilePieceBytes}) {
      FileSurvey survey = surveyFile(path, pieceBytes);
      ASSERT_TRUE(survey.readable) << c.what;
      EXPECT_EQ(survey.kind, c.kind) << c.what;
      EXPECT_EQ(survey.plainText(), !whole.empty() && c.kind == NcFileKind::Plain) << c.what;
      if (!survey.plainText()) continue;
      EXPECT_EQ(survey.bytes, static_cast<int64_t>(c.bytes.size())) << c.what;
      EXPECT_EQ(survey.utf8Bytes, whole.size()) << c.what;
      EXPECT_EQ(survey.lineEnd, firstLineEnd(whole)) << c.what << ", pieces of " << pieceBytes;
      std::string text;
      EXPECT_TRUE(decodePlainFile(path, survey.bytes, [&](std::string_view piece) {
        EXPECT_FALSE(piece.empty());
        text += piece;
      }, pieceBytes)) << c.what;
      EXPECT_EQ(text, whole) << c.what << ", pieces of " << pieceBytes;
    }
  }
}

// A double-byte code whose character has another standard code shows as two unknown bytes; the
// character after it stays itself, whichever way the file is read.
TEST(NcFile, ACodeWithASecondFormLeavesTheNextCharacterAlone) {
  const std::string bytes = "O1(\x87\x9A" "A)\r\nG01(\x87\x9A\x87\x90)\r\n";
  const std::string unknown = "\xEF\x9E\x87\xEF\x9E\x9A";   // 87 and 9A as unknown bytes
  const std::string expected = "O1(" + unknown + "A)\r\nG01(" + unknown + "\xEF\x9E\x87\xEF\x9E\x90)\r\n";
  EXPECT_EQ(decodePlainText(bytes), expected);
  TempFolder dir;
  const std::string path = dir.file("f.nc");
  writeBytes(path, bytes);
  for (size_t pieceBytes : {size_t{1}, size_t{4}, size_t{5}, kFilePieceBytes}) {
    std::string text;
    EXPECT_TRUE(decodePlainFile(path, static_cast<int64_t>(bytes.size()), [&](std::string_view piece) { text += piece; },
                                pieceBytes));
    EXPECT_EQ(text, expected) << "pieces of " << pieceBytes;
  }
}

TEST(NcFile, PiecesStopAtTheSurveyedSizeAndAtAnUnreadableFile) {
  TempFolder dir;
  const std::string path = dir.file("f.nc");
  writeBytes(path, "O1\r\nO2\r\n");
  std::string text;
  EXPECT_TRUE(decodePlainFile(path, 4, [&](std::string_view piece) { text += piece; }, 3));
  EXPECT_EQ(text, "O1\r\n");

  EXPECT_FALSE(surveyFile(dir.file("missing.nc")).readable);
  EXPECT_FALSE(surveyFile(dir.file("missing.nc")).plainText());
  EXPECT_FALSE(decodePlainFile(dir.file("missing.nc"), 4, [](std::string_view) {}));
  // A folder opens but cannot be read.
  EXPECT_FALSE(surveyFile(dir.path()).plainText());
}

// A FIFO named as a program file (on the command line, in the recent files, dropped, found) cannot be
// read, and no reading waits for a writer on it.
TEST(NcFile, AFifoIsNotReadNorWaitedOn) {
  TempFolder dir;
  const std::string fifo = dir.file("O1000.nc");
  ASSERT_TRUE(makeFifo(fifo));
  EXPECT_EQ(regularFileSize(fifo), -1);
  FileSurvey survey;
  EXPECT_TRUE(returnsWithoutAWriter(fifo, [&] { survey = surveyFile(fifo); }));
  EXPECT_FALSE(survey.readable);
  bool read = true;
  EXPECT_TRUE(returnsWithoutAWriter(fifo, [&] { read = decodePlainFile(fifo, 4, [](std::string_view) {}); }));
  EXPECT_FALSE(read);
  std::string bytes;
  int64_t size = 0;
  read = true;
  EXPECT_TRUE(returnsWithoutAWriter(fifo, [&] { read = readWholeFile(fifo, bytes, size); }));
  EXPECT_FALSE(read);
  EXPECT_EQ(size, -1);
}
