/*
 * Tests config::readCommandLine and CommandLineReader against a table of cases, then checks the
 * key and path helpers and the joined-send file routines. Each Case gives the arguments, the files
 * that exist, and the answers to any overwrite questions. The test turns the steps the reader
 * emits into prefixed strings and compares them and every CommandLineResult field with the case.
 * File existence is faked through ctx.isRegularFile, so the reading tests never touch the disk.
 * The joined-send tests run on a temporary folder and cover line endings, emptying, appending, and
 * FIFOs that must be refused without blocking.
 */
#include "config/command_line.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/fifo_in_place.h"
#include "support/temp_folder.h"

using config::CommandLineContext;
using config::CommandLineReader;
using config::CommandLineResult;
using config::CommandLineStep;
using config::CommandLineStepKind;

namespace {

// Given to every context as JoinedSendFile and added to the fake file set unless joinedExists is
// false. Joined-send cases expect it as TransferFile and as their final open step.
const char* const kJoined = "/prog/TesvoV3.tmp";

// One expected run. The defaults describe a run that takes no request: send and receive 'N', set
// number 0, no steps, and the data folder "/data" both before and after reading.
struct Case {
  const char* name = "";
  std::vector<std::string> args{};
  std::set<std::string> files{};     // regular files that exist (the joined file is added)
  std::vector<int> answers{};        // answers to the overwrite questions, in order
  std::vector<std::string> steps{};  // "msg:", "ask:", "join:", "open:", "plain:" + text or file
  // Compared with SendRequest and ReceiveRequest, which the cases only expect as 'Y' or 'N'.
  char send = 'N';
  char receive = 'N';
  std::string transferFile{};
  bool close = false;
  int setNo = 0;
  std::string dataFolder = "/data";  // after the reading
  std::string dataFolderBefore = "/data";
  bool joinedExists = true;  // the joined-send file could be emptied at start
  bool asked = false;        // a send or receive parameter was read
  bool failed = false;       // a request could not be taken
};

// Makes the comparable form of a step. Messages and questions contribute their prompt text, and
// the other three kinds contribute their file path.
std::string describe(const CommandLineStep& s) {
  switch (s.kind) {
    case CommandLineStepKind::Message:
      return "msg:" + s.prompt.text;
    case CommandLineStepKind::OverwriteQuestion:
      return "ask:" + s.prompt.text;
    case CommandLineStepKind::JoinPart:
      return "join:" + s.file;
    case CommandLineStepKind::OpenDocument:
      return "open:" + s.file;
    case CommandLineStepKind::OpenPlainPath:
      return "plain:" + s.file;
  }
  // Reached only for a kind outside the five listed, and it would then match no expected string.
  return "?";
}

// These helpers build whole expected prompt texts, including the embedded line break, with the
// same prefix describe adds. A wording change in the reader must be mirrored here.
std::string missingSend(const std::string& f) { return "msg:送信ﾃﾞｰﾀ\n" + f + "が見つかりません｡"; }
std::string badSet(const std::string& v) { return "msg:通信設定番号\n" + v + "は存在しません｡"; }
std::string missingOpen(const std::string& f) { return "msg:呼出ﾃﾞｰﾀ\n" + f + "が見つかりません｡"; }
std::string overwrite(const std::string& f) { return "ask:すでに" + f + "が有ります｡\n上書きしますか？"; }

// The function-local static is built once, on the first call made by INSTANTIATE_TEST_SUITE_P
// below. The table fixes several rules. Keys ignore case, and a dash before a key is kept in the
// value. A bad set number adds a message and sets failed, but reading goes on, so in
// LastValidSetWins /n=99 fails while /n=11 still wins. "/SEND" is ignored while "SEND" closes.
// Only the first receive and the first plain path are taken. A plain path moves the data folder to
// its own folder, and a path after a send or receive opens nothing.
const std::vector<Case>& cases() {
  static const std::vector<Case> kCases = {
      {.name = "NoParameters", .args = {}},
      {.name = "SetFive", .args = {"/n=5"}, .setNo = 5},
      {.name = "SetThirteen", .args = {"/N=13"}, .steps = {badSet("13")}, .failed = true},
      {.name = "SetZero", .args = {"/n=0"}, .steps = {badSet("0")}, .failed = true},
      {.name = "DashKeepsItsSign", .args = {"-n=2"}, .steps = {badSet("-2")}, .failed = true},
      {.name = "SetWithSign", .args = {"/n=+7"}, .setNo = 7},
      {.name = "NotANumberGoesOn",
       .args = {"/n=abc", "/END", "/n=4"},
       .steps = {badSet("abc")},
       .close = true,
       .setNo = 4,
       .failed = true},
      {.name = "EmptySetValue", .args = {"/n="}, .steps = {badSet("")}, .failed = true},
      {.name = "SlashNotBeforeKeyStays", .args = {"n=/3"}, .steps = {badSet("/3")}, .failed = true},
      {.name = "LastValidSetWins",
       .args = {"/n=3", "/n=99", "/n=11"},
       .steps = {badSet("99")},
       .setNo = 11,
       .failed = true},
      {.name = "End", .args = {"END"}, .close = true},
      {.name = "SlashEnd", .args = {"/END"}, .close = true},
      {.name = "DashEndLower", .args = {"-end"}, .close = true},
      {.name = "SlashSendTooLong", .args = {"/SEND"}},
      {.name = "SendFourCharacters", .args = {"SEND"}, .close = true},
      {.name = "JoinedSend",
       .args = {"/S01=A.NC", "/S02=B.NC", "/SE=Y"},
       .files = {"/data/A.NC", "/data/B.NC"},
       .steps = {"join:/data/A.NC", "join:/data/B.NC", std::string("open:") + kJoined},
       .send = 'Y',
       .transferFile = kJoined,
       .dataFolder = "/prog",
       .asked = true},
      {.name = "SendFirstThenPartIgnored",
       .args = {"/SE=Y", "/S01=A.NC"},
       .files = {"/data/A.NC"},
       .steps = {std::string("open:") + kJoined},
       .send = 'Y',
       .transferFile = kJoined,
       .dataFolder = "/prog",
       .asked = true},
      {.name = "MissingPart",
       .args = {"/s01=a.nc", "/s02=gone.nc"},
       .files = {"/data/a.nc"},
       .steps = {"join:/data/a.nc", missingSend("/data/gone.nc")},
       .transferFile = "/data/gone.nc",
       .failed = true},
      {.name = "LastPartKeyOfOneParameterDecides",
       .args = {"S01=A.NC/S02=B.NC"},
       .files = {"/data/S01=A.NCB.NC"},
       .steps = {"join:/data/S01=A.NCB.NC"},
       .transferFile = "/data/S01=A.NCB.NC"},
      {.name = "TenthPart",
       .args = {"/S10=J.NC"},
       .files = {"/data/J.NC"},
       .steps = {"join:/data/J.NC"},
       .transferFile = "/data/J.NC"},
      {.name = "JoinedFileMissing",
       .args = {"/SE=Y"},
       .steps = {missingSend(kJoined)},
       .transferFile = kJoined,
       .joinedExists = false,
       .asked = true,
       .failed = true},
      {.name = "SendFromDataFolder",
       .args = {"/S=a.nc"},
       .files = {"/data/a.nc"},
       .steps = {"open:/data/a.nc"},
       .send = 'Y',
       .transferFile = "/data/a.nc",
       .asked = true},
      // A name copied from a Windows machine in Shift-JIS: ソ is 83 5C, no folder separator.
      {.name = "SendShiftJisNameFromDataFolder",
       .args = {"S=\x83\x5C.nc"},
       .files = {"/data/\x83\x5C.nc"},
       .steps = {"open:/data/\x83\x5C.nc"},
       .send = 'Y',
       .transferFile = "/data/\x83\x5C.nc",
       .asked = true},
      {.name = "SendAbsolute",
       .args = {"/S=/work/x/a.nc"},
       .files = {"/work/x/a.nc"},
       .steps = {"open:/work/x/a.nc"},
       .send = 'Y',
       .transferFile = "/work/x/a.nc",
       .dataFolder = "/work/x",
       .asked = true},
      {.name = "SendRelativeAsGiven",
       .args = {"S=sub/a.nc"},
       .steps = {missingSend("sub/a.nc")},
       .transferFile = "sub/a.nc",
       .asked = true,
       .failed = true},
      {.name = "SendMissingThenSend",
       .args = {"/S=gone.nc", "/S=a.nc"},
       .files = {"/data/a.nc"},
       .steps = {missingSend("/data/gone.nc"), "open:/data/a.nc"},
       .send = 'Y',
       .transferFile = "/data/a.nc",
       .asked = true,
       .failed = true},
      {.name = "SendThenReceiveOnlySend",
       .args = {"/S=A.NC", "/R=B.NC"},
       .files = {"/data/A.NC", "/data/B.NC"},
       .steps = {"open:/data/A.NC"},
       .send = 'Y',
       .transferFile = "/data/A.NC",
       .asked = true},
      {.name = "WindowsPathWithSendKey",
       .args = {"C:\\DATA\\S=1.NC"},
       .files = {"C:\\DATA\\1.NC"},
       .steps = {"open:C:\\DATA\\1.NC"},
       .send = 'Y',
       .transferFile = "C:\\DATA\\1.NC",
       .dataFolder = "/data",
       .asked = true},
      {.name = "WindowsPathWithSendKeyMissing",
       .args = {"C:\\DATA\\S=1.NC"},
       .steps = {missingSend("C:\\DATA\\1.NC")},
       .transferFile = "C:\\DATA\\1.NC",
       .asked = true,
       .failed = true},
      {.name = "ReceiveNewFile", .args = {"/R=new.nc"}, .receive = 'Y', .transferFile = "/data/new.nc", .asked = true},
      {.name = "ReceiveOverwriteYes",
       .args = {"/R=old.nc"},
       .files = {"/data/old.nc"},
       .answers = {IDYES},
       .steps = {overwrite("/data/old.nc")},
       .receive = 'Y',
       .transferFile = "/data/old.nc",
       .asked = true},
      {.name = "ReceiveOverwriteNoThenSend",
       .args = {"/R=old.nc", "/S=a.nc"},
       .files = {"/data/old.nc", "/data/a.nc"},
       .answers = {IDNO},
       .steps = {overwrite("/data/old.nc"), "open:/data/a.nc"},
       .send = 'Y',
       .transferFile = "/data/a.nc",
       .asked = true,
       .failed = true},
      {.name = "ReceiveTwiceOnlyFirst",
       .args = {"/R=one.nc", "/R=two.nc"},
       .receive = 'Y',
       .transferFile = "/data/one.nc",
       .asked = true},
      {.name = "ReceiveFolderIsNoFile",
       .args = {"/R=/work/osp/"},
       .receive = 'Y',
       .transferFile = "/work/osp/",
       .asked = true},
      {.name = "TwoPlainPathsOnlyFirst",
       .args = {"/home/u/a.nc", "/home/u/b.nc"},
       .files = {"/home/u/a.nc", "/home/u/b.nc"},
       .steps = {"plain:/home/u/a.nc"},
       .transferFile = "/home/u/a.nc",
       .dataFolder = "/home/u"},
      {.name = "MissingPlainPathThenOne",
       .args = {"/home/u/gone.nc", "/home/u/b.nc"},
       .files = {"/home/u/b.nc"},
       .steps = {missingOpen("/home/u/gone.nc"), "plain:/home/u/b.nc"},
       .transferFile = "/home/u/b.nc",
       .dataFolder = "/home/u"},
      {.name = "PlainPathInRootFolder",
       .args = {"/a.nc"},
       .files = {"/a.nc"},
       .steps = {"plain:/a.nc"},
       .transferFile = "/a.nc",
       .dataFolder = "/"},
      {.name = "PlainPathNamedLikeKey",
       .args = {"/home/u/SEND.nc"},
       .files = {"/home/u/SEND.nc"},
       .steps = {"plain:/home/u/SEND.nc"},
       .transferFile = "/home/u/SEND.nc",
       .dataFolder = "/home/u"},
      {.name = "WindowsPlainPath",
       .args = {"C:\\NC\\A.NC"},
       .files = {"C:\\NC\\A.NC"},
       .steps = {"plain:C:\\NC\\A.NC"},
       .transferFile = "C:\\NC\\A.NC"},
      {.name = "PlainPathSetsDataFolder",
       .args = {"/home/u/x.nc", "/S=b.nc"},
       .files = {"/home/u/x.nc", "/home/u/b.nc"},
       .steps = {"plain:/home/u/x.nc", "open:/home/u/b.nc"},
       .send = 'Y',
       .transferFile = "/home/u/b.nc",
       .dataFolder = "/home/u",
       .asked = true},
      {.name = "PathAfterSendOpensNothing",
       .args = {"/S=a.nc", "/home/u/b.nc"},
       .files = {"/data/a.nc", "/home/u/b.nc"},
       .steps = {"open:/data/a.nc"},
       .send = 'Y',
       .transferFile = "/data/a.nc",
       .asked = true},
      {.name = "PathAfterReceiveOpensNothing",
       .args = {"/R=new.nc", "/home/u/b.nc"},
       .files = {"/home/u/b.nc"},
       .receive = 'Y',
       .transferFile = "/data/new.nc",
       .asked = true},
      {.name = "RootDataFolder",
       .args = {"/S=a.nc"},
       .files = {"/a.nc"},
       .steps = {"open:/a.nc"},
       .send = 'Y',
       .transferFile = "/a.nc",
       .dataFolder = "/",
       .dataFolderBefore = "/",
       .asked = true},
      {.name = "DataFolderWithSlash",
       .args = {"/S=a.nc"},
       .files = {"/data/a.nc"},
       .steps = {"open:/data/a.nc"},
       .send = 'Y',
       .transferFile = "/data/a.nc",
       .dataFolder = "/data",
       .dataFolderBefore = "/data/",
       .asked = true},
      {.name = "LauncherLine", .args = {"/n=12", "/END"}, .close = true, .setNo = 12},
  };
  return kCases;
}

class CommandLineCases : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineCases, Reads) {
  const Case& c = GetParam();
  // A copy, so the joined file can be added without changing the shared const case.
  std::set<std::string> files = c.files;
  if (c.joinedExists) files.insert(kJoined);
  CommandLineContext ctx;
  ctx.DataFolder = c.dataFolderBefore;
  ctx.JoinedSendFile = kJoined;
  // Captures the local set by reference. Every existence check the reader makes is answered from
  // this set alone.
  ctx.isRegularFile = [&](const std::string& p) { return files.count(p) > 0; };
  std::size_t asked = 0;
  auto show = [&](const Prompt& p) {
    // Yes/no questions take the case's answers in order and fall back to IDNO once they run out.
    // Message prompts are acknowledged with IDYES.
    if (p.buttons == PromptButtons::YesNo) return asked < c.answers.size() ? c.answers[asked++] : int{IDNO};
    return int{IDYES};
  };
  const CommandLineResult r = config::readCommandLine(c.args, ctx, show);

  std::vector<std::string> steps;
  for (const CommandLineStep& s : r.Steps) steps.push_back(describe(s));
  EXPECT_EQ(steps, c.steps);
  EXPECT_EQ(r.SendRequest, c.send);
  EXPECT_EQ(r.ReceiveRequest, c.receive);
  EXPECT_EQ(r.TransferFile, c.transferFile);
  EXPECT_EQ(r.CloseAfterTransfer, c.close);
  EXPECT_EQ(r.TransferAsked, c.asked);
  EXPECT_EQ(r.RequestFailed, c.failed);
  EXPECT_EQ(r.SetNo, c.setNo);
  EXPECT_EQ(r.DataFolder, c.dataFolder);
  // Every scripted answer must be used. A leftover answer means the reader asked fewer overwrite
  // questions than the case expects.
  EXPECT_EQ(asked, c.answers.size());
}

// The generator uses Case::name as the test suffix, so gtest requires each name to be unique and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, CommandLineCases, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// Three prompts arise in order: the missing send file, the overwrite question for the existing
// old.nc, and the bad set number 20. Each prompt is placed 50 right of and 50 below the main
// window, so 120+50 gives 170 and 80+50 gives 130.
TEST(CommandLine, MessagesArePlacedBesideTheMainWindow) {
  CommandLineContext ctx;
  ctx.DataFolder = "/data";
  ctx.JoinedSendFile = kJoined;
  ctx.MainLeft = 120;
  ctx.MainTop = 80;
  ctx.isRegularFile = [](const std::string& p) { return p == "/data/old.nc"; };
  std::vector<Prompt> shown;
  config::readCommandLine({"/S=gone.nc", "/R=old.nc", "/n=20"}, ctx, [&](const Prompt& p) {
    shown.push_back(p);
    return IDYES;
  });
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].caption, "エラー");
  EXPECT_EQ(shown[0].buttons, PromptButtons::Yes);
  EXPECT_EQ(shown[1].caption, "警告");
  EXPECT_EQ(shown[1].buttons, PromptButtons::YesNo);
  // The bad set number shares its caption with the missing-file error.
  EXPECT_EQ(shown[2].caption, "エラー");
  for (const Prompt& p : shown) {
    EXPECT_TRUE(p.placed);
    EXPECT_EQ(p.left, 170);
    EXPECT_EQ(p.top, 130);
  }
}

// Steps the reader by hand without ever answering. After the question, next yields nothing, the
// receive is not taken, and the question step records IDNO as its answer.
TEST(CommandLine, UnansweredQuestionReceivesNothing) {
  CommandLineContext ctx;
  ctx.DataFolder = "/data";
  ctx.isRegularFile = [](const std::string&) { return true; };
  CommandLineReader reader({"/R=old.nc"}, ctx);
  auto step = reader.next();
  ASSERT_TRUE(step);
  EXPECT_EQ(step->kind, CommandLineStepKind::OverwriteQuestion);
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(reader.result().ReceiveRequest, 'N');
  EXPECT_EQ(reader.result().Steps.back().answer, IDNO);
}

// The window may replace the data folder between steps. After the plain-path step the folder would
// be /home/u, but setDataFolder takes effect for the next step, so b.nc resolves under /mnt/real
// and DocumentFile follows it.
TEST(CommandLine, WindowCanCorrectTheDataFolderAfterALoad) {
  CommandLineContext ctx;
  ctx.DataFolder = "/data";
  ctx.isRegularFile = [](const std::string&) { return true; };
  CommandLineReader reader({"/home/u/x.nc", "/S=b.nc"}, ctx);
  auto first = reader.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind, CommandLineStepKind::OpenPlainPath);
  reader.setDataFolder("/mnt/real");
  auto second = reader.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->file, "/mnt/real/b.nc");
  EXPECT_EQ(reader.result().DocumentFile, "/mnt/real/b.nc");
}

TEST(CommandLine, KeyValues) {
  struct KV {
    const char* raw;
    const char* key;
    std::optional<std::string> value;
  };
  // The key is found case-insensitively anywhere in the parameter. It is cut out together with one
  // slash directly before it, and the text on both sides is joined, so "x/s=y" gives "xy" and
  // "C:\D\S=1.NC" keeps its folder. A dash before the key stays, giving "-2", and slashes after
  // the key stay. An absent key gives nullopt.
  const KV table[] = {
      {"/S=A.NC", "S=", "A.NC"},    {"/n=3", "N=", "3"},
      {"-n=2", "N=", "-2"},         {"C:\\D\\S=1.NC", "S=", "C:\\D\\1.NC"},
      {"x/s=y", "S=", "xy"},        {"/S01=a", "S01=", "a"},
      {"/S=a", "R=", std::nullopt}, {"s=/a/b", "S=", "/a/b"},
  };
  for (const KV& kv : table) EXPECT_EQ(config::commandLineKeyValue(kv.raw, kv.key), kv.value) << kv.raw;
}

TEST(CommandLine, PlainPathForms) {
  // Only absolute forms count: a path starting with '/' that is not a key, or a drive letter
  // followed by a backslash. "C:A.NC", bare names and the empty string do not. "/home/END/x" shows
  // a key word inside a longer path does not disqualify it.
  const std::pair<const char*, bool> table[] = {
      {"/home/u/a.nc", true}, {"/a.nc", true},   {"/END", false},       {"/SEND", false},
      {"/n=3", false},        {"/SE=Y", false},  {"/S01=a.nc", false},  {"C:\\NC\\A.NC", true},
      {"a.nc", false},        {"C:A.NC", false}, {"/home/END/x", true}, {"", false},
  };
  for (const auto& [raw, plain] : table) EXPECT_EQ(config::isPlainPathParameter(raw), plain) << raw;
}

TEST(JoinedSend, Lines) {
  // Each CR, LF or CRLF becomes CRLF, and an unterminated last line gains CRLF, so "A\rB\r" and
  // "A\nB" both give "A\r\nB\r\n". Empty input stays empty. Blank lines are kept, and other bytes,
  // including NUL, pass through unchanged.
  const std::pair<std::string, std::string> table[] = {
      {"", ""},
      {"A", "A\r\n"},
      {"A\r\nB\r\n", "A\r\nB\r\n"},
      {"A\nB", "A\r\nB\r\n"},
      {"A\rB\r", "A\r\nB\r\n"},
      {"A\r\n\r\nB", "A\r\n\r\nB\r\n"},
      {"\n", "\r\n"},
      {"\n\n", "\r\n\r\n"},
      {std::string("\x82\xa0\x5c\x00\xff", 5), std::string("\x82\xa0\x5c\x00\xff\r\n", 7)},
  };
  for (const auto& [in, out] : table) EXPECT_EQ(config::joinedSendLines(in), out);
}

// Emptying truncates the existing file but leaves it in place. A.NC has no final line end, so it
// gains CRLF and B.NC's content starts on its own line.
TEST(JoinedSend, FileIsEmptiedAndAppended) {
  TempFolder dir;
  const std::string joined = dir.file("TesvoV3.tmp");
  writeBytes(joined, "old content\r\n");
  writeBytes(dir.file("A.NC"), "%\nO1000\nG00X0\n%");
  writeBytes(dir.file("B.NC"), "O2000\r\n\x82\xa0\r\n");
  ASSERT_TRUE(config::emptyJoinedSendFile(joined));
  EXPECT_TRUE(fileExists(joined));
  EXPECT_EQ(readBytes(joined), "");
  ASSERT_TRUE(config::appendJoinedSendPart(joined, dir.file("A.NC")));
  ASSERT_TRUE(config::appendJoinedSendPart(joined, dir.file("B.NC")));
  EXPECT_EQ(readBytes(joined), "%\r\nO1000\r\nG00X0\r\n%\r\nO2000\r\n\x82\xa0\r\n");
  ASSERT_TRUE(config::appendToJoinedSendFile(joined, "M30"));
  // Only the last five bytes are checked: the appended line plus the CRLF it gains.
  EXPECT_EQ(readBytes(joined).substr(readBytes(joined).size() - 5), "M30\r\n");
}

// Both a missing part and a missing folder for the joined file return false and leave a non-empty
// error text.
TEST(JoinedSend, FailuresAreReported) {
  TempFolder dir;
  std::string error;
  EXPECT_FALSE(config::appendJoinedSendPart(dir.file("TesvoV3.tmp"), dir.file("missing.nc"), &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(config::emptyJoinedSendFile(dir.file("no/such/folder/TesvoV3.tmp"), &error));
  EXPECT_FALSE(error.empty());
}

// A FIFO named as a part, or standing as the joined-send file, is refused without waiting for a writer.
TEST(JoinedSend, AFifoIsNotReadNorWaitedOn) {
  TempFolder dir;
  const std::string joined = dir.file("TesvoV3.tmp"), part = dir.file("A.NC");
  ASSERT_TRUE(makeFifo(part));
  bool appended = true;
  std::string error;
  EXPECT_TRUE(returnsWithoutAWriter(part, [&] { appended = config::appendJoinedSendPart(joined, part, &error); }));
  EXPECT_FALSE(appended);
  EXPECT_EQ(error, "Not a regular file");
  // Refusing the part leaves the joined file uncreated.
  EXPECT_FALSE(fileExists(joined));

  ASSERT_TRUE(makeFifo(joined));
  appended = true;
  EXPECT_TRUE(returnsWithoutAWriter(joined, [&] { appended = config::appendToJoinedSendFile(joined, "M30", &error); }));
  EXPECT_FALSE(appended);
  // The refused append leaves the FIFO in place rather than replacing it with a regular file.
  EXPECT_TRUE(isFifo(joined));
  // Nor is it replaced when emptied at the start.
  error.clear();
  EXPECT_FALSE(config::emptyJoinedSendFile(joined, &error));
  EXPECT_EQ(error, "Not a regular file");
  EXPECT_TRUE(isFifo(joined));
}

}  // namespace
