// OSP receives into a folder: the file name comes from the NC's "$" line and never leaves the folder.
#include "e2e/e2e_support.h"

#include <QDir>

using namespace e2e;

// Two receives on set 11 from a simulated NC: one whose "$" line names a file inside the folder,
// one whose name climbs out of it.
class ReceiveOspTest : public QObject {
  Q_OBJECT

 private slots:
  void ospReceiveNamesTheFileInTheChosenFolder() {
    ProgramHome home;
    QDir().mkpath(home.file("osp"));
    writeBytes(home.file("stream.bin"), iso("$O1234.MIN%\nO1234\nG1\n%\n"));
    NcSim nc(home.path());
    QVERIFY(nc.start({"wait-open", "sleep:300", "stream:" + home.file("stream.bin"), "wait-close"}));
    home.writeSettings({{"Read11", receiveKeys(nc.port(), "3")}});
    // The target is the folder with a trailing "/", and N=11 picks the "Read11" settings written
    // above.
    Run r = runProgram(home, {"R=" + home.file("osp") + "/", "N=11", "END"});
    QVERIFY2(r.finished, "the program did not end by itself");
    // Only the program lines are kept, with CRLF endings; the "$" name line and the "%" marks are
    // not.
    QCOMPARE(readAll(home.file("osp/O1234.MIN")), QByteArray("O1234\r\nG1\r\n"));
    // Once the file is named, the temporary file it was received into is gone.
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
    home.writeSettings({{"Read11", receiveKeys(nc.port(), "3")}});
    // This target has no trailing "/", unlike the first case.
    Run r = runProgram(home, {"R=" + home.file("osp"), "N=11", "END"});
    QVERIFY2(r.finished, "the program did not end by itself");
    QVERIFY(!QFile::exists(home.file("EVIL.MIN")));
    // The refused name leaves the received lines in the folder's temporary file.
    QCOMPARE(readAll(home.file("osp/osp_data.tmp")), QByteArray("O1\r\nG1\r\n"));
  }
};

QTEST_MAIN(ReceiveOspTest)
#include "receive_osp_test.moc"
