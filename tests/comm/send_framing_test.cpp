// The bytes of whole sends on the fake line: start codes, line ends, end codes, tape-punch feeds
// and the OSP name line, in ISO, EIA and unchanged (ASCII) code.
#include <gtest/gtest.h>

#include "send_test_support.h"

namespace {

const std::string kData = "O1\nG1\n";  // the text "O1", "G1" with line end LF
const std::string k200(200, ' ');

struct FrameCase {
  const char* name;
  int startChar = 0;
  int endChar = 5;
  int lineEnd = 0;
  int speed = 3;
  int feed = 0;
  bool punchEndSignal = false;
  bool startLineEnd = false;  // NoStartLineEnd "N"
  std::string expected;
};

class SendFraming : public SendTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SendFraming, WritesTheFrameByteForByte) {
  const FrameCase& c = GetParam();
  set.SendStartChar = c.startChar;
  set.SendEndChar = c.endChar;
  set.SendLineEnd = c.lineEnd;
  set.SendSpeed = c.speed;
  set.SendFeed = c.feed;
  options.PunchEndSignal = c.punchEndSignal ? "Y" : "N";
  options.NoStartLineEnd = c.startLineEnd ? "N" : "Y";
  SetText("O1\r\nG1");
  Send();
  EXPECT_EQ(line.written(), c.expected);
  EXPECT_EQ(LastLog(), "  送信完了");
  EXPECT_TRUE(state.EndedNormally);
}

FrameCase F(const char* name, std::string expected) {
  FrameCase c;
  c.name = name;
  c.expected = std::move(expected);
  return c;
}
FrameCase Start(const char* name, int v, std::string expected) {
  FrameCase c = F(name, std::move(expected));
  c.startChar = v;
  return c;
}
FrameCase End(const char* name, int v, int speed, std::string expected) {
  FrameCase c = F(name, std::move(expected));
  c.endChar = v;
  c.speed = speed;
  return c;
}
FrameCase LineEnd(const char* name, int v, std::string expected) {
  FrameCase c = F(name, std::move(expected));
  c.lineEnd = v;
  return c;
}

const FrameCase kFrames[] = {
    Start("start0None", 0, kData),
    Start("start1Percent", 1, "%" + kData),
    Start("start2DoublePercent", 2, "%%" + kData),
    Start("start3PercentBlankStar", 3, "% *" + kData),
    Start("start4Blanks", 4, k200 + "\n" + kData),
    Start("start5Pause", 5, "\n" + kData),
    Start("start6BlanksPercent", 6, k200 + "%" + kData),
    Start("start7PausePercent", 7, "%" + kData),
    Start("start8StoredLineEnd", 8, "\n" + kData),
    Start("start9Nothing", 9, kData),
    End("end0LineEndPercent", 0, 3, kData + "\n%"),
    End("end1Dc4", 1, 3, kData + "\x14"),
    End("end1PunchPercent", 1, 6, kData + "\n%"),
    End("end2LineEndDoublePercent", 2, 3, kData + "\n%%"),
    End("end3Percent", 3, 3, kData + "%"),
    End("end4DoublePercent", 4, 3, kData + "%%"),
    End("end5Nothing", 5, 3, kData),
    LineEnd("crlf0Lf", 0, "O1\nG1\n"),
    LineEnd("crlf1CrLf", 1, "O1\r\nG1\r\n"),
    LineEnd("crlf2CrLfLf", 2, "O1\r\n\nG1\r\n\n"),
    LineEnd("crlf3Cr", 3, "O1\rG1\r"),
    LineEnd("crlf4Nothing", 4, "O1G1"),
    [] {
      FrameCase c = Start("startLineFeedFirst", 1, "\n%" + kData);
      c.startLineEnd = true;
      return c;
    }(),
    [] {
      // 40 blanks before the start code, before every header line and after the end code.
      FrameCase c = F("punchFeed100mm", std::string(40, ' ') + "%" + std::string(40, ' ') + "O1\nG1\n\n%" +
                                            std::string(40, ' '));
      c.speed = 6;
      c.feed = 2;
      c.startChar = 1;
      c.endChar = 0;
      return c;
    }(),
    [] {
      FrameCase c = F("punchEndSignal", kData + "\n%\x14");
      c.speed = 6;
      c.endChar = 1;
      c.punchEndSignal = true;
      return c;
    }(),
    [] {
      FrameCase c = F("endSignalOnlyForThePunch", kData + "\x14");
      c.endChar = 1;
      c.punchEndSignal = true;
      return c;
    }(),
};

INSTANTIATE_TEST_SUITE_P(Codes, SendFraming, ::testing::ValuesIn(kFrames),
                         [](const ::testing::TestParamInfo<FrameCase>& i) { return std::string(i.param.name); });

TEST_F(SendTest, IsoSendOfTheTypicalProgram) {
  set.SendCode = 0;
  set.SendStartChar = 1;
  set.SendEndChar = 0;
  options.NoStartLineEnd = "N";
  SetText("%\r\nO1000\r\nG00X0\r\n%");
  Send();
  // The editor's "%" lines are not sent; every byte carries its even parity bit.
  EXPECT_EQ(line.written(), IsoBytes("\n%O1000\nG00X0\n\n%"));
  EXPECT_EQ(line.written()[1], '\xA5');
}

TEST_F(SendTest, EiaSendHasNoLeadingLineFeedAndDropsWhatEiaCannotCode) {
  set.SendCode = 1;
  set.SendStartChar = 1;
  set.SendEndChar = 0;
  set.SendLineEnd = 1;  // CR cannot be coded: only the LF goes out
  options.NoStartLineEnd = "N";
  SetText("O1000\r\nG00X0:(a)");  // in a comment, what EIA cannot code is left out
  Send();
  EXPECT_EQ(line.written(), EiaBytes("%O1000\nG00X0:()\n\n%"));
  EXPECT_EQ(line.written().back(), '\x0B');
}

// A data byte equal to the pause byte 0x93 has even parity: an EIA NC would take it for a parity
// error. Only the table's codes go out for data; 0x93 stays the receive's pause.
TEST_F(SendTest, EiaSendNeverPutsThePauseByteOfAKanjiOnTheLine) {
  set.SendCode = 1;
  set.SendStartChar = 1;
  set.SendEndChar = 0;
  options.Dc3Is93 = "Y";
  send.UseSettings(&options, &set, setNo);
  SetText("O1000(\x93\xAE)\r\nG00X0");  // 動 in code page 932
  Send();
  EXPECT_NE(line.written().find(EiaBytes("O1000(")), std::string::npos);
  EXPECT_EQ(line.written().find('\x93'), std::string::npos) << line.written();
}

TEST_F(SendTest, PausesOfTheFrame) {
  set.SendStartChar = 7;
  set.SendSpeed = 6;
  set.SendEndChar = 1;
  options.PunchEndSignal = "Y";
  SetText("G1");
  Send();
  // 1 s before the start "%", 4 s before the punch's DC4, 4 s before the port closes.
  EXPECT_EQ(host.pauses, (std::vector<int>{1000, 4000, 4000}));
}

TEST_F(SendTest, WaitAfterEveryCharacter) {
  set.SendWaitMs = 20;
  set.SendLineEnd = 1;
  SetText("G1");
  Send();
  // After each data character; the line end is written without it.
  EXPECT_EQ(host.pauses, (std::vector<int>{20, 20, 4000}));
}

TEST_F(SendTest, OspSetSendsTheFileNameLineInsteadOfTheStartCode) {
  struct Case {
    std::string path, name;
  } cases[] = {
      {"/data/o1234.nc", "O1234.MIN"},
      {"c:\\data\\o1234.nc", "O1234.MIN"},
      {"/data/prog.sub", "PROG.SUB"},
      {"/data/a.b.Rpd", "A.B.RPD"},
      {"/data/noext", "NOEXT.MIN"},
      {"/data/加工〜A/o1234.nc", "O1234.MIN"},  // the folder never reaches the NC
      // A name copied from a Windows machine, in Shift-JIS bytes (テスト.nc), goes as those bytes.
      {"/data/\x83\x65\x83\x58\x83\x67.nc", "\x83\x65\x83\x58\x83\x67.MIN"},
      // Second codes of a character (纊 ≒ Ⅰ ¬ in the NEC and IBM rows) are code page 932 too.
      {"/data/\xED\x40\x87\x90\xFA\x4A\xEE\xF9.nc", "\xED\x40\x87\x90\xFA\x4A\xEE\xF9.MIN"},
      // Only the name decides how its bytes are read, never its folder (ソフト in Shift-JIS, Latin-1).
      {"/data/\x83\x5C\x83\x74\x83\x67/ソ表.nc", "\x83\x5C\x95\x5C.MIN"},
      {"/data/\x83\x5C\x83\x74\x83\x67/テスト.nc", "\x83\x65\x83\x58\x83\x67.MIN"},
      {"/data/caf\xE9/o1.nc", "O1.MIN"},
      {"/data/ソフト/\x83\x5C\x95\x5C.nc", "\x83\x5C\x95\x5C.MIN"},
  };
  for (int n : {11, 12}) {
    for (const Case& c : cases) {
      UseSetNo(n);
      set.SendStartChar = 1;
      set.SendWaitMs = 0;
      set.SendLineEnd = 1;
      host.docPath = c.path;
      SetText("G1");
      line.clearWritten();
      host.pauses.clear();
      Send();
      EXPECT_EQ(line.written(), "$" + c.name + "\r\nG1\r\n") << c.path;
      EXPECT_EQ(state.OspFileName, c.name);
      const std::string logged = "  NC機にﾌｧｲﾙ名送信 ﾌｧｲﾙ名=" + cp932::toUtf8(c.name);
      EXPECT_EQ(LogFrom(logged).front(), logged);
      EXPECT_EQ(host.label2, "NC機にﾌｧｲﾙ名送信 ﾌｧｲﾙ名 => " + cp932::toUtf8(c.name));
    }
  }
}

// The NC files the program under the name it receives: a name with a character that code page 932
// lacks would reach it with "?" in that place, so the send stops before anything goes out.
TEST_F(SendTest, AnOspNameThatCodePage932CannotHoldStopsTheSend) {
  UseSetNo(11);
  set.SendStartChar = 1;
  const struct {
    const char* path;
    std::string missing;
    std::string logged;  // the log is code page 932 text
  } cases[] = {{"/data/o1234〜.nc", "〜", "U+301C"},
               {"/data/café.min", "é", "U+00E9"},
               // A Latin-1 name: bytes that are no Shift-JIS character are named by their values.
               {"/data/caf\xE9\xFF.min", "0xE9 0xFF", "0xE9 0xFF"},
               // A pair that names no character; the folder's bytes play no part.
               {"/data/caf\xE9/\x85\x40.nc", "0x85 0x40", "0x85 0x40"},
               {"/data/\x83\x5C\x83\x74\x83\x67/o1〜.nc", "〜", "U+301C"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    host.docPath = c.path;
    SetText("G1");
    line.clearWritten();
    prompts_.shown.clear();
    host.endings.clear();
    host.closeProgramCalls = 0;
    state.CloseAfterTransfer = true;
    Send();
    EXPECT_EQ(line.written(), "");
    EXPECT_EQ(LastLogs(2), (std::vector<std::string>{"  ﾌｧｲﾙ名にShift-JISで表せない文字｢" + c.logged + "｣が有る為送信中止",
                                                     "  送信中にｴﾗｰが発生した為中止"}));
    ASSERT_EQ(prompts_.shown.size(), 1u);  // not even the start is asked for
    EXPECT_EQ(prompts_.shown[0].text,
              "NC機に送るﾌｧｲﾙ名にShift-JISで表せない文字｢" + c.missing + "｣があります｡\n送信を中止します｡");
    EXPECT_EQ(host.endings, std::vector<bool>{false});
    EXPECT_EQ(host.closeProgramCalls, 1);
    EXPECT_FALSE(line.isOpen());
  }
}

TEST_F(SendTest, OspNameCharactersWaitTheSetsPause) {
  UseSetNo(11);
  set.SendWaitMs = 10;
  host.docPath = "/d/A.MIN";
  SetText("");
  Send();
  EXPECT_EQ(line.written(), "$A.MIN\n");
  // Five name characters, each followed by the set's wait; the empty text sends no line.
  EXPECT_EQ(host.pauses, (std::vector<int>{10, 10, 10, 10, 10, 4000}));
}

TEST(OspFileNameRule, UpperCasesNameAndKeepsDoubleByteCharacters) {
  // "表" ends in the byte 0x5C in code page 932: it is no folder separator.
  EXPECT_EQ(OspFileName("/d/表x.min"), cp932::toCp932("表X.MIN"));
  EXPECT_EQ(OspFileName("無題"), cp932::toCp932("無題.MIN"));
}

TEST(OspFileNameRule, OnlyTheNamesOwnCharactersCanBeMissing) {
  EXPECT_EQ(OspNameMissingCharacters("/home/加工〜A/o1234.nc"), "");
  EXPECT_EQ(OspNameMissingCharacters("c:\\加工〜A\\o1234.nc"), "");
  EXPECT_EQ(OspNameMissingCharacters("/home/nc/o1〜2〜é.nc"), "〜é");
  EXPECT_EQ(OspNameMissingCharacters("café"), "é");
}

TEST(LineEnds, BytesOfEveryType) {
  EXPECT_EQ(LineEndBytes(0), "\n");
  EXPECT_EQ(LineEndBytes(1), "\r\n");
  EXPECT_EQ(LineEndBytes(2), "\r\n\n");
  EXPECT_EQ(LineEndBytes(3), "\r");
  EXPECT_EQ(LineEndBytes(4), "");
  EXPECT_EQ(LineEndBytes(-1), "");
}

}  // namespace
