// A long receive that the program holds back with DC3 and lets go on with DC1, appended to the file
// in chunks; and an OSP receive that takes its file name from the NC.
#include "e2e/e2e_support.h"

#include <QDir>

using namespace e2e;

class ReceiveLongTest : public QObject {
  Q_OBJECT

 private slots:
  void longProgramWithFlowControlAndSeveralAppends() {
    ProgramHome home;
    QByteArray sent = "%\n", stored;
    for (int i = 1; i <= 3500; ++i) {
      QByteArray line = "N" + QByteArray::number(i) + " G01 X" + QByteArray::number(i % 97) + ". Y-" +
                        QByteArray::number(i % 31) + ".5";
      sent += line + "\n";
      stored += line + "\r\n";
    }
    sent += "%\n";
    writeBytes(home.file("stream.bin"), iso(sent));
    NcSim nc(home.path());
    QVERIFY(nc.start({"wait-open", "sleep:300", "stream:" + home.file("stream.bin"), "wait-close"}));
    home.writeSettings({{"Read1", {{"Port", nc.port().toStdString()}, {"Speed", "5"}, {"Code", "3"}, {"Signal", "1"}}}});
    Run r = runProgram(home, {"R=" + home.file("long.nc"), "N=1", "END"});
    QVERIFY2(r.finished, "the program did not end by itself");
    QVERIFY(nc.waitFinished());
    QCOMPARE(nc.exitCode(), 0);
    QByteArray file = readAll(home.file("long.nc"));
    QCOMPARE(file.size(), stored.size());
    QVERIFY(file == stored);
    // The program paused the NC (DC3 as 0x93 in ISO) and let it go on (DC1) at least once, and
    // closed with DC4.
    QByteArray toNc = nc.received();
    QVERIFY2(toNc.count('\x93') >= 1 && toNc.count('\x11') >= 1, toNc.toHex(' ').constData());
    QCOMPARE(toNc.right(1), QByteArray("\x14"));
  }

  void ospReceiveNamesTheFileInTheChosenFolder() {
    ProgramHome home;
    QDir().mkpath(home.file("osp"));
    writeBytes(home.file("stream.bin"), iso("$O1234.MIN%\nO1234\nG1\n%\n"));
    NcSim nc(home.path());
    QVERIFY(nc.start({"wait-open", "sleep:300", "stream:" + home.file("stream.bin"), "wait-close"}));
    home.writeSettings({{"Read11", {{"Port", nc.port().toStdString()}, {"Speed", "5"}, {"Code", "3"}, {"Signal", "1"}}}});
    Run r = runProgram(home, {"R=" + home.file("osp") + "/", "N=11", "END"});
    QVERIFY2(r.finished, "the program did not end by itself");
    QCOMPARE(readAll(home.file("osp/O1234.MIN")), QByteArray("O1234\r\nG1\r\n"));
    QVERIFY(!QFile::exists(home.file("osp/osp_data.tmp")));
    QString log = QString::fromStdString(cp932::toUtf8(home.log("_R.log").toStdString()));
    QVERIFY2(log.contains(QString::fromUtf8("  OSP専用で受信設定開始\n")), qPrintable(log));
    QVERIFY(log.contains(QString::fromUtf8("  NC機よりﾌｧｲﾙ名受信 ﾌｧｲﾙ名はO1234.MIN")));
  }

  void anOspNameThatWouldLeaveTheFolderKeepsTheTemporaryFile() {
    ProgramHome home;
    QDir().mkpath(home.file("osp"));
    writeBytes(home.file("stream.bin"), iso("$../EVIL.MIN%\nO1\nG1\n%\n"));
    NcSim nc(home.path());
    QVERIFY(nc.start({"wait-open", "sleep:300", "stream:" + home.file("stream.bin"), "wait-close"}));
    home.writeSettings({{"Read11", {{"Port", nc.port().toStdString()}, {"Speed", "5"}, {"Code", "3"}, {"Signal", "1"}}}});
    Run r = runProgram(home, {"R=" + home.file("osp"), "N=11", "END"});
    QVERIFY2(r.finished, "the program did not end by itself");
    QVERIFY(!QFile::exists(home.file("EVIL.MIN")));
    QCOMPARE(readAll(home.file("osp/osp_data.tmp")), QByteArray("O1\r\nG1\r\n"));
  }
};

QTEST_MAIN(ReceiveLongTest)
#include "receive_long_test.moc"
