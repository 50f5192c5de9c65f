// Line assembly of the receive: from the NC's byte stream to the stored file.
#include "receive_test_support.h"

namespace {

using namespace std::string_view_literals;

struct AssemblyCase {
  const char* name;
  NcCode wire;
  int code = 0;         // receive code: 0 auto, 1 ASCII, 2 EIA, 3 ISO
  std::string_view stream;  // what the NC sends, before its code is applied
  const char* stored;   // the target file afterwards
  ReceiveCause cause = ReceiveCause::NcPercent;
  int space = 0;        // ReadSpaces
  int prefix = 0;       // ReadPrefixChange
  int percent = 3;      // ReadPercent
  int lineEnd = 0;      // ReadLineEnd
  ReceiveEnding ending = ReceiveEnding::Normal;
};

void PrintTo(const AssemblyCase& c, std::ostream* os) { *os << c.name; }

class ReceiveAssembly : public ReceiveTest, public ::testing::WithParamInterface<AssemblyCase> {};

TEST_P(ReceiveAssembly, StoresTheLines) {
  const AssemblyCase& c = GetParam();
  set.ReadCode = c.code;
  set.ReadSpaces = c.space;
  set.ReadPrefixChange = c.prefix;
  set.ReadPercent = c.percent;
  set.ReadLineEnd = c.lineEnd;
  ReceiveResult r = Receive(c.wire, c.stream);
  EXPECT_EQ(r.Ending, c.ending);
  EXPECT_EQ(r.Cause, c.cause);
  EXPECT_EQ(Target(), c.stored);
}

const AssemblyCase kAssemblyCases[] = {
    // The leading "%" line is dropped and the LF after the last "%" ends the receive.
    {"AutoIsoPercentNone", NcCode::Iso, 0, "%\nO1234\nG00X0\n%\n", "O1234\r\nG00 X0\r\n"},
    {"PercentFirstAndLast", NcCode::Iso, 0, "%\nO1234\nG00X0\n%\n", "%\r\nO1234\r\nG00 X0\r\n%\r\n",
     ReceiveCause::NcPercent, 0, 0, 2},
    {"PercentFirstOnly", NcCode::Iso, 0, "%\nO1\n%\n", "%\r\nO1\r\n", ReceiveCause::NcPercent, 0, 0, 0},
    {"PercentLastOnly", NcCode::Iso, 0, "%\nO1\n%\n", "O1\r\n%\r\n", ReceiveCause::NcPercent, 0, 0, 1},
    // A "%" at the end of a line: the rest of the line is kept.
    {"PercentAfterData", NcCode::Iso, 0, "%\nO1\nG1%\n", "O1\r\nG1\r\n", ReceiveCause::NcPercent, 2},
    // A first line with more than "%" keeps what follows its "%".
    {"FirstLineWithProgram", NcCode::Iso, 0, "%O12\nG1\n%\n", "O12\r\nG1\r\n"},
    {"LoneOJoinsTheNumber", NcCode::Iso, 0, "%\nO\n1234\nG01\n%\n", "O1234\r\nG01\r\n"},
    {"LoneColonJoinsTheNumber", NcCode::Iso, 0, "%\n:\n12\n%\n", ":12\r\n"},
    {"PrefixColonToO", NcCode::Iso, 0, "%\n:1234\nL10\n%\n", "O1234\r\nL10\r\n", ReceiveCause::NcPercent,
     0, 1},
    {"PrefixOToColon", NcCode::Iso, 0, "%\nO1234\nL10\n%\n", ":1234\r\nL10\r\n", ReceiveCause::NcPercent,
     0, 2},
    {"SkippedLines", NcCode::Iso, 0, "%\nO1\nO&FW1\n:&FW2\nG&HE:3\nG1\n%\n", "O1\r\nG1\r\n"},
    {"WordBlanks", NcCode::Iso, 0, "%\nG01X10.Y-5.\nG01 X10.\n(AB)G01\n(A  B)X1\n%\n",
     "G01 X10. Y-5.\r\nG01 X10.\r\n(AB) G01\r\n(A  B) X1\r\n"},
    {"NoBlanks", NcCode::Iso, 0, "%\nG01 X10. (A B) Y1\n%\n", "G01X10.(A B)Y1\r\n", ReceiveCause::NcPercent,
     1},
    {"AsReceivedTrimmed", NcCode::Iso, 0, "%\n  G01 X10.  \n%\n", "G01 X10.\r\n", ReceiveCause::NcPercent,
     2},
    {"AsReceived", NcCode::Iso, 0, "%\n  G01 X10.  \n%\n", "  G01 X10.  \r\n", ReceiveCause::NcPercent, 3},
    // Lower case is no NC character: the receive is cut short, the unfinished line is lost and a new
    // target keeps the whole lines.
    {"LowerCaseEndsIso", NcCode::Iso, 0, "%\nO1\nG0x1\nG2\n%\n", "O1\r\n",
     ReceiveCause::InvalidCharacter, 0, 0, 3, 0, ReceiveEnding::Error},
    {"LowerCaseEndsIsoCode", NcCode::Iso, 3, "%\nO1\nG0\tX1\n", "O1\r\n", ReceiveCause::InvalidCharacter,
     0, 0, 3, 0, ReceiveEnding::Error},
    {"LowerCaseStoredInAscii", NcCode::Raw, 1, "%\nO1\nG0x1\nG2\n%\n", "O1\r\nG0 x1\r\nG2\r\n"},
    {"CrLfOneLineEach", NcCode::Iso, 0, "%\r\nO1\r\nG1\r\n%\r\n", "O1\r\nG1\r\n"},
    {"CrLfWithLineEndLfCr", NcCode::Iso, 0, "%\r\nO1\r\nG1\r\n%\r\n", "O1\r\nG1\r\n",
     ReceiveCause::NcPercent, 0, 0, 3, 1},
    // Line end CR: the CR ends the line and the LF gives an empty line, stored empty.
    {"CrEndsTheLine", NcCode::Iso, 0, "%\r\nO1\r\nG1\r\n%\r\n", "\r\nO1\r\n\r\nG1\r\n\r\n",
     ReceiveCause::NcPercent, 0, 0, 3, 2},
    {"EiaAuto", NcCode::Eia, 0, "%\nO1234\nG1X-2.5\n%\n", "O1234\r\nG1 X-2.5\r\n"},
    {"EiaCode", NcCode::Eia, 2, "%\nO10\nG1\n%\n", "O10\r\nG1\r\n"},
    {"RawAscii", NcCode::Raw, 1, "%\nO10\nG1\n%\n", "O10\r\nG1\r\n"},
    {"Dc4EndsKeepingTheLine", NcCode::Iso, 0, "%\nO1\nG1\x14", "O1\r\nG1\r\n", ReceiveCause::NcEndSignal},
    // The NC's CAN cuts the receive short: the unfinished line is lost.
    {"CanCutsShort", NcCode::Iso, 0, "%\nO1\nG1\x18", "O1\r\n", ReceiveCause::NcCancel, 0, 0, 3, 0,
     ReceiveEnding::Error},
    {"Dc4AfterALine", NcCode::Iso, 0, "%\nO1\n\x14", "O1\r\n%\r\n", ReceiveCause::NcEndSignal, 0, 0, 1},
    {"NulIgnored", NcCode::Raw, 1, "%\nO\0" "1\n%\n"sv, "O1\r\n"},
    // Another start character than "%" begins the first line.
    {"StartWithO", NcCode::Iso, 0, "O77\nG1\n%\n", "O77\r\nG1\r\n"},
    // The start LF is no part of the first line, also where nothing is trimmed.
    {"StartLfNotInTheLine", NcCode::Iso, 0, "\nO1\nG1\n%\n", "O1\r\nG1\r\n", ReceiveCause::NcPercent, 3},
};

INSTANTIATE_TEST_SUITE_P(Streams, ReceiveAssembly, ::testing::ValuesIn(kAssemblyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An NC without DC codes ends its tape with feed after the closing "%": the feed ends the receive
// normally, as any byte after that "%" does, in each code. Feed before the start character, after the
// first "%" and inside a line is passed over.
TEST_F(ReceiveTest, FeedAfterTheClosingPercentEndsTheReceive) {
  const std::string feed(20, '\0');
  auto tape = [&](auto code) {
    return feed + code("%") + feed + code("\nO1\nG1") + feed + code("X1.\nM30\n%") + feed;
  };
  struct Case {
    const char* what;
    int code;
    std::string stream;
  } cases[] = {
      {"automatic, ISO", 0, tape(IsoBytes)}, {"ISO", 3, tape(IsoBytes)},
      {"automatic, EIA", 0, tape(EiaBytes)}, {"EIA", 2, tape(EiaBytes)},
      {"ASCII", 1, tape([](std::string_view t) { return std::string(t); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set.ReadCode = c.code;
    line.clearWritten();
    std::filesystem::remove(state.TransferFile);
    ReceiveResult r = Receive(c.stream);
    EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
    EXPECT_EQ(r.Cause, ReceiveCause::NcPercent);
    EXPECT_EQ(Target(), "O1\r\nG1 X1.\r\nM30\r\n");
    EXPECT_TRUE(Logged("  NC機より完了（％）を受信した為終了"));
    EXPECT_EQ(line.written(), "\x14");
  }
}

// In EIA the byte 0x13 is the digit 3, also where the pause byte is 0x13.
TEST_F(ReceiveTest, EiaThreeWithPauseByte13) {
  for (const char* dc3 : {"N", "Y"}) {
    SCOPED_TRACE(dc3);
    options.Dc3Is93 = dc3;
    set.ReadCode = 2;
    state.TransferFile = dir + "/eia_" + dc3 + ".nc";
    line.clearWritten();
    ReceiveResult r = Receive(NcCode::Eia, "%\nO3333\nG3X33.3\n%\n");
    EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
    EXPECT_EQ(r.Cause, ReceiveCause::NcPercent);
    EXPECT_EQ(Target(), "O3333\r\nG3 X33.3\r\n");
  }
}

TEST_F(ReceiveTest, EiaThreeDetectedAutomatically) {
  options.Dc3Is93 = "N";
  set.ReadCode = 0;
  ReceiveResult r = Receive(NcCode::Eia, "%\nO3\nX3\n%\n");
  EXPECT_EQ(r.Cause, ReceiveCause::NcPercent);
  EXPECT_EQ(Target(), "O3\r\nX3\r\n");
}

// Bytes before the start character are dropped, and with the automatic code each is detected anew.
TEST_F(ReceiveTest, NoiseBeforeTheStartIsDroppedAndTheCodeDetectedAgain) {
  set.ReadCode = 0;
  // 0x01 has odd parity (EIA "1"), 0x41 even parity but no start character.
  ReceiveResult r = Receive(std::string("\x01\x41") + IsoBytes("%\nO5\n%\n"));
  EXPECT_EQ(r.Cause, ReceiveCause::NcPercent);
  EXPECT_EQ(Target(), "O5\r\n");
  EXPECT_TRUE(Logged("  自動判別でISOｺｰﾄﾞを検出"));
  EXPECT_EQ(host.panels[1], "");  // cleared by the normal ending
}

TEST_F(ReceiveTest, AutomaticEiaIsLoggedAndShown) {
  set.ReadCode = 0;
  std::vector<std::string> panel1;
  onPump = [&](int) {
    if (!host.panels[1].empty() && (panel1.empty() || panel1.back() != host.panels[1]))
      panel1.push_back(host.panels[1]);
  };
  Receive(NcCode::Eia, "%\nO1\n%\n");
  EXPECT_TRUE(Logged("  自動判別でEIAｺｰﾄﾞを検出"));
  EXPECT_EQ(panel1, std::vector<std::string>{"自動判別でEIAｺｰﾄﾞ検出"});
}

// A program-number header shows in the transfer label.
TEST_F(ReceiveTest, HeaderShownInTheLabel) {
  set.ReadPrefixChange = 1;
  Receive(NcCode::Iso, "%\n:0042\nG1\n%\n");
  EXPECT_EQ(host.label2, "受信中のﾌﾟﾛｸﾞﾗﾑ番号 => O0042");
}

// What the editor shows while receiving mirrors the file; the start and end clear it.
TEST_F(ReceiveTest, EditorHoldsTheChunkUntilTheEnd) {
  set.ReadPercent = 2;
  std::vector<std::string> atEnd;
  view.onClear = [&] { atEnd = view.lines; };
  Receive(NcCode::Iso, "%\nO1\nG1\n%\n");
  EXPECT_EQ(atEnd, (std::vector<std::string>{"%", "O1", "G1", "%"}));
  EXPECT_TRUE(view.lines.empty());
}

}  // namespace
