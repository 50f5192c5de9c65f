// OSP sets: the name line from the NC, the final file in the chosen folder, and names that could
// reach outside it.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "comm/receive_file.h"
#include "receive_test_support.h"
#include "support/ordinary_user.h"
#include "support/temp_folder.h"
#include "util/regular_file.h"

namespace fs = std::filesystem;

namespace {

class OspReceive : public ReceiveTest {
 protected:
  OspReceive() {
    folder = dir + "/osp";
    fs::create_directories(folder);
    state.TransferFile = OspTargetFile(folder);
    tempFile = state.TransferFile;
  }
  ReceiveResult ReceiveOsp(std::string_view text) { return Receive(NcCode::Iso, text, 11); }

  std::string folder;
  std::string tempFile;
};

TEST_F(OspReceive, NameLineNamesTheFile) {
  options.TitleFileNameOnly = "Y";
  ReceiveResult r = ReceiveOsp("$O1234.MIN%\nO1234\nG1\n%\n");
  EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
  EXPECT_EQ(state.OspFileName, "O1234.MIN");
  EXPECT_EQ(state.TransferFile, folder + "/O1234.MIN");
  EXPECT_EQ(Target(), "O1234\r\nG1\r\n");
  EXPECT_FALSE(fs::exists(tempFile));
  EXPECT_TRUE(Logged("  NC機よりﾌｧｲﾙ名受信 ﾌｧｲﾙ名はO1234.MIN"));
  EXPECT_EQ(view.titleMode, 6);
  EXPECT_EQ(view.titleFile, "O1234.MIN");
  EXPECT_EQ(view.titleOption, "Y");
  EXPECT_TRUE(state.ReceivedPending);
}

TEST_F(OspReceive, NameShownInTheLabel) {
  ReceiveOsp("$PART7.MIN%\nG1\n%\n");
  EXPECT_EQ(host.label2, "NC機よりﾌｧｲﾙ名受信 ﾌｧｲﾙ名 => PART7.MIN");
}

TEST_F(OspReceive, NameWithoutADotGetsMin) {
  ReceiveOsp("$O1234%\nG1\n%\n");
  EXPECT_EQ(state.TransferFile, folder + "/O1234.MIN");
  EXPECT_EQ(Target(), "G1\r\n");
}

TEST_F(OspReceive, ExistingFileIsReplaced) {
  std::ofstream(folder + "/O9.MIN") << "old";
  ReceiveOsp("$O9.MIN%\nG2\n%\n");
  EXPECT_EQ(ReadWholeFile(folder + "/O9.MIN"), "G2\r\n");
}

TEST_F(OspReceive, LaterNameLineIsNotStored) {
  ReceiveOsp("$O1.MIN%\nG1\n$O2.MIN\nG2\n%\n");
  EXPECT_EQ(state.TransferFile, folder + "/O1.MIN");
  EXPECT_EQ(Target(), "G1\r\nG2\r\n");
}

// Without a name line the data stays in the temporary file, which the finishing timer loads.
TEST_F(OspReceive, NoNameLineKeepsTheTemporaryFile) {
  ReceiveResult r = ReceiveOsp("%\nO1\n%\n");
  EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
  EXPECT_EQ(state.TransferFile, tempFile);
  EXPECT_EQ(Target(), "%\r\nO1\r\n");
  EXPECT_TRUE(state.ReceivedPending);
}

struct RefusedName {
  const char* sent;     // what follows "$" in the name line
  const char* logLine;  // the log line that tells why the temporary file stays
};

void PrintTo(const RefusedName& c, std::ostream* os) { *os << '"' << c.sent << '"'; }

class OspRefusedName : public OspReceive, public ::testing::WithParamInterface<RefusedName> {};

TEST_P(OspRefusedName, DataStaysInTheTemporaryFile) {
  const RefusedName& c = GetParam();
  ReceiveResult r = ReceiveOsp("$" + std::string(c.sent) + "%\nG1\n%\n");
  EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
  EXPECT_EQ(state.TransferFile, tempFile);
  EXPECT_EQ(Target(), "G1\r\n");
  EXPECT_TRUE(Logged(c.logLine)) << ::testing::PrintToString(Log());
  EXPECT_TRUE(state.ReceivedPending);
  // Nothing was made beside or above the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // osp, home
}

const RefusedName kRefusedNames[] = {
    {"../X", "  NC機からのﾌｧｲﾙ名../Xは使用できない為osp_data.tmpに保存"},
    {"../../ETC/X.MIN", "  NC機からのﾌｧｲﾙ名../../ETC/X.MINは使用できない為osp_data.tmpに保存"},
    {"/TMP/X.MIN", "  NC機からのﾌｧｲﾙ名/TMP/X.MINは使用できない為osp_data.tmpに保存"},
    {"\\X", "  NC機からのﾌｧｲﾙ名\\X.MINは使用できない為osp_data.tmpに保存"},
    {"A:B", "  NC機からのﾌｧｲﾙ名A:B.MINは使用できない為osp_data.tmpに保存"},
    {"..", "  NC機からのﾌｧｲﾙ名..は使用できない為osp_data.tmpに保存"},
    {".", "  NC機からのﾌｧｲﾙ名.は使用できない為osp_data.tmpに保存"},
    {"OSP_DATA.TMP", "  NC機からのﾌｧｲﾙ名OSP_DATA.TMPは使用できない為osp_data.tmpに保存"},
    {"", "  NC機からのﾌｧｲﾙ名が空の為osp_data.tmpに保存"},
};

INSTANTIATE_TEST_SUITE_P(Names, OspRefusedName, ::testing::ValuesIn(kRefusedNames));

// What is there under the NC's name and may not be replaced by a received program stays as it is:
// a folder, a FIFO, a program that its owner made read-only (the receive runs as an ordinary user).
// The name is known only at the end, so the program is kept beside it, the message names the file,
// the reason and where the program went, and the receive does not count as done.
TEST_F(OspReceive, WhatMayNotBeReplacedStaysAndTheProgramIsKeptBesideIt) {
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  // The receive log goes to the program's folder, also for the ordinary user.
  fs::create_directories(dir + "/home");
  ASSERT_EQ(chmod((dir + "/home").c_str(), 0777), 0);
  const std::string dest = folder + "/O5.MIN";
  const std::string kept = dest + ReceiveFile::kIncompleteSuffix;
  struct Case {
    const char* what;
    bool ordinaryUser;
    std::function<bool()> make;       // puts it there
    std::function<bool()> unchanged;  // it is there as it was
    std::string reason;
  };
  auto mode = [&] {
    struct stat st {};
    return stat(dest.c_str(), &st) == 0 ? st.st_mode : 0;
  };
  const Case cases[] = {
      {"folder", false, [&] { return fs::create_directory(dest); },
       [&] { return fs::is_directory(dest) && fs::is_empty(dest); }, std::strerror(EISDIR)},
      {"FIFO", false, [&] { return mkfifo(dest.c_str(), 0644) == 0; }, [&] { return S_ISFIFO(mode()); },
       kNotRegularFileText},
      {"read-only program", true,
       [&] {
         writeBytes(dest, "O5(OLD)\r\n");
         return chmod(dest.c_str(), 0444) == 0;
       },
       [&] { return ReadWholeFile(dest) == "O5(OLD)\r\n" && (mode() & 07777) == 0444; }, std::strerror(EACCES)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dest);
    fs::remove(kept);
    fs::remove(CommLogPath(kind::Receive));
    auto receive = [&]() -> std::string {
      if (!c.make()) return "could not make it";
      state.CloseAfterTransfer = true;
      ReceiveResult r = ReceiveOsp("$O5.MIN%\nO5\nG1\n%\n");
      std::string p;
      if (r.Ending != ReceiveEnding::Error || r.Cause != ReceiveCause::FileFailed) p += "not a file failure; ";
      if (!c.unchanged()) p += "it was changed; ";
      if (ReadWholeFile(kept) != "O5\r\nG1\r\n") p += "kept: \"" + ReadWholeFile(kept) + "\"; ";
      const std::string message = "受信ﾌｧｲﾙを保存できません｡\n" + dest + "\n" + c.reason +
                                  "\n元のﾌｧｲﾙは変更していません｡\n受信したﾌﾟﾛｸﾞﾗﾑは次のﾌｧｲﾙに保存しました｡\n" + kept;
      if (prompts_.shown.size() != 1 || prompts_.shown[0].text != message)
        p += "message: " + (prompts_.shown.empty() ? std::string("none") : prompts_.shown.back().text) + "; ";
      if (!Logged("  ﾌｧｲﾙ名O5.MINで保存できない為" + kept + "に保存 元のﾌｧｲﾙは変更なし")) p += "no log line; ";
      if (host.endings != std::vector<bool>{false} || state.ReceivedPending) p += "counted as done; ";
      // The program is safe beside it: an unattended run ends (with its failure) instead of staying open.
      if (!r.CloseRequested) p += "an unattended run stays open; ";
      if (fs::exists(tempFile)) p += "the temporary file is there; ";
      if (std::distance(fs::directory_iterator(folder), fs::directory_iterator()) != 2) p += "other files; ";
      // The NC sent its whole program: it gets its closing DC4 as after a good receive.
      if (line.written() != "\x14") p += "no closing DC4; ";
      return p;
    };
    if (c.ordinaryUser) {
      EXPECT_EQ(asOrdinaryUser(receive), "");
    } else {
      EXPECT_EQ(receive(), "");
    }
    prompts_.shown.clear();
    host.endings.clear();
    line.clearWritten();
    state.BeginLog(host.wallClock, "  受信\n");
  }
}

// A replace under the NC's name that fails only at the rename (another user's writable file in a
// sticky folder) keeps the program beside it too, instead of leaving it only in the editor.
TEST_F(OspReceive, AReplaceThatFailsAtTheRenameKeepsTheProgramBesideIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the receive as another user";
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
  fs::create_directories(dir + "/home");
  ASSERT_EQ(chmod((dir + "/home").c_str(), 0777), 0);
  const std::string dest = folder + "/O5.MIN";
  writeBytes(dest, "O5(OLD)\r\n");
  ASSERT_EQ(chmod(dest.c_str(), 0666), 0);
  const std::string kept = dest + ReceiveFile::kIncompleteSuffix;
  EXPECT_EQ(asOrdinaryUser([&]() -> std::string {
              state.CloseAfterTransfer = true;
              ReceiveResult r = ReceiveOsp("$O5.MIN%\nO5\nG1\n%\n");
              std::string p;
              if (r.Ending != ReceiveEnding::Error || r.Cause != ReceiveCause::FileFailed) p += "not a file failure; ";
              if (ReadWholeFile(dest) != "O5(OLD)\r\n") p += "it was changed; ";
              if (ReadWholeFile(kept) != "O5\r\nG1\r\n") p += "kept: \"" + ReadWholeFile(kept) + "\"; ";
              if (prompts_.shown.size() != 1 ||
                  prompts_.shown[0].text.find(dest + "\n" + std::strerror(EPERM)) == std::string::npos ||
                  prompts_.shown[0].text.find("\n" + kept) == std::string::npos)
                p += "message: " + (prompts_.shown.empty() ? std::string("none") : prompts_.shown.back().text) + "; ";
              if (!r.CloseRequested) p += "an unattended run stays open; ";
              if (line.written() != "\x14") p += "no closing DC4; ";
              return p;
            }),
            "");
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
}

TEST(OspNames, AllowedAndSaveName) {
  struct Case {
    const char* name;
    bool allowed;
  } cases[] = {
      {"O1234.MIN", true}, {"A..B.MIN", true}, {".MIN", true},     {"", false},
      {".", false},        {"..", false},      {"A/B", false},     {"A\\B", false},
      {"C:X", false},      {"osp_data.tmp", false}, {"OSP_DATA.TMP", false}, {"osp_data.tmp2", true},
  };
  for (const Case& c : cases) EXPECT_EQ(OspFileNameAllowed(c.name), c.allowed) << c.name;
  EXPECT_EQ(OspSaveName("O1234"), "O1234.MIN");
  EXPECT_EQ(OspSaveName("O1 2.NC"), "O12.NC");
  EXPECT_EQ(OspSaveName(""), ".MIN");
}

}  // namespace
