// The exit status as the window keeps it for the process: a command line that asks for a transfer
// (or for the close after one) leaves 0 only when that transfer completed, also when the window is
// closed by hand after a transfer that left it open; any other run leaves 0.
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

#include "app/main_form.h"
#include "comm/fake_line.h"
#include "support/recording_prompts.h"
#include "util/prompts.h"
#include "util/utility.h"

Q_DECLARE_METATYPE(std::vector<std::string>)

class RunExitStatusTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  RecordingPrompts prompts_;

  std::string file(const char* name) const { return home_.filePath(name).toStdString(); }
  void writeFile(const char* name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
  }

  // The window made with the command line, on a fake line, and shown: its idle step carries the
  // request out.
  // cancelAfter: the NC cancels once that many bytes have been written (-1: never).
  std::unique_ptr<TMainForm> start(std::vector<std::string> args, bool portOpens, int cancelAfter = -1) {
    TMainForm::StartArguments = std::move(args);
    auto form = std::make_unique<TMainForm>();
    TMainForm::StartArguments.clear();
    auto line = std::make_unique<FakeLine>();
    line->setOpenFails(!portOpens);
    if (cancelAfter >= 0) line->queueIncomingAfterWritten(static_cast<uint64_t>(cancelAfter), "\x18");
    form->useSerialLine(std::move(line));
    form->show();
    return form;
  }

 private slots:
  void initTestCase() {
    qputenv("TESVOV3_HOME", home_.path().toUtf8());
    qunsetenv("TESVOV3_PROMPTS");
    setPromptService(&prompts_);
    Utility.SetPowerOffHandler([] { return false; });
    Utility.SetScreenSaverSwitch([](bool) {});
    // Set 1 sends ISO once the operator confirms the start; set 2 is the same in DNC mode.
    std::string sets;
    for (const char* n : {"1", "2"})
      sets += std::string("[Send") + n + "]\r\nPort=/dev/fake-nc\r\nSpeed=5\r\nCode=0\r\nSignal=1\r\nStartChar=1\r\n" +
              "EndChar=0\r\nCRLF_Type=0\r\nDNC_Send=" + (n[0] == '2' ? "1" : "0") + "\r\n";
    writeFile("Setting.ini", sets);
    writeFile("a.nc", "O1000\r\nG01X10.\r\nM30\r\n");
    writeFile("noheader.nc", "G01X10.\r\nM30\r\n");   // nothing for a DNC send to start from
  }

  void theCommandLinesTransferDecides_data() {
    QTest::addColumn<std::vector<std::string>>("args");
    QTest::addColumn<bool>("portOpens");
    QTest::addColumn<bool>("closesByItself");
    QTest::addColumn<bool>("sendByHand");   // then the operator sends with set 1, which closes
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("cancelAfter");   // the NC's CAN after that many bytes (-1: none)
    using Args = std::vector<std::string>;
    const std::string a = file("a.nc");
    QTest::newRow("no parameters") << Args{} << true << false << false << 0 << -1;
    QTest::newRow("a set that does not exist") << Args{"N=13"} << true << false << false << 0 << -1;
    QTest::newRow("send completed") << Args{"S=" + a, "N=1", "END"} << true << true << false << 0 << -1;
    QTest::newRow("file to send missing") << Args{"S=" + file("gone.nc"), "N=1", "END"} << true << false << false << 1 << -1;
    QTest::newRow("port does not open") << Args{"S=" + a, "N=1", "END"} << false << false << false << 1 << -1;
    QTest::newRow("a set that does not exist, then sent") << Args{"S=" + a, "N=13", "END"} << true << true << false
                                                          << 1 << -1;
    QTest::newRow("refused before it began, then one by hand")
        << Args{"S=" + file("noheader.nc"), "N=2", "END"} << true << false << true << 1 << -1;
    // The NC cancels in the middle of the send: the program stays open, and closed it says so.
    QTest::newRow("the NC cancels") << Args{"S=" + a, "N=1", "END"} << true << false << false << 1 << 5;
  }
  void theCommandLinesTransferDecides() {
    QFETCH(std::vector<std::string>, args);
    QFETCH(bool, portOpens);
    QFETCH(bool, closesByItself);
    QFETCH(bool, sendByHand);
    QFETCH(int, status);
    QFETCH(int, cancelAfter);
    prompts_.answer = IDYES;
    CurrentSetNo = 1;
    auto form = start(args, portOpens, cancelAfter);
    QTRY_VERIFY_WITH_TIMEOUT(form->IdleDone, 10000);
    if (!closesByItself) {
      // Whatever ran has ended and the finishing timer has unlocked the window.
      QTRY_VERIFY_WITH_TIMEOUT(form->SpeedButton[10]->isEnabled() && !form->Transfer.Active, 4000);
      QVERIFY(form->isVisible());
      if (sendByHand) {
        form->Set1Click(1);
        form->SpeedButton10Click(1);
      } else {
        QVERIFY(form->close());
      }
    }
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 8000);
    QCOMPARE(form->ExitStatus.status(), status);
  }
};

QTEST_MAIN(RunExitStatusTest)
#include "run_exit_status_test.moc"
