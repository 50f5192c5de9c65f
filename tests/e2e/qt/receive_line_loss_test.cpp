// A receive whose NC goes away in the middle of a program: the simulated NC closes its side of the
// line, the program ends the receive by itself, keeps the whole lines that came, and with "END"
// exits. An existing target is never emptied before data replaces it, and part of a program never
// replaces it: that part is kept beside it.
#include "e2e/e2e_support.h"

using namespace e2e;

namespace {
const QByteArray kOld = "O9999(OLD PROGRAM)\r\nG00X0Y0\r\nM30\r\n";
}

class ReceiveLineLossTest : public QObject {
  Q_OBJECT

 private slots:
  void aVanishedNcEndsTheReceiveAndKeepsWholeLines() {
    ProgramHome home;
    ReceivedProgram program(1500);
    QByteArray sent = program.sent;
    const QByteArray& stored = program.stored;
    sent += "N01501G01X551.Y563.";   // cut: the NC's side goes away in the middle of this block
    writeBytes(home.file("stream.bin"), iso(sent));
    writeBytes(home.file("out.nc"), kOld);

    NcSim nc(home.path());
    // The end of the script closes the NC's side of the line.
    QVERIFY(nc.start({"wait-open", "sleep:300", "stream:" + home.file("stream.bin"), "sleep:3000"}));
    home.writeSettings({{"Read1", receiveKeys(nc.port())}});
    Run r = runProgram(home, {"R=" + home.file("out.nc"), "N=1", "END"}, 60000);
    QVERIFY2(r.finished, "the program did not end by itself");
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 1);   // the program did not come whole
    nc.waitFinished();

    QString log = QString::fromStdString(cp932::toUtf8(home.log("_R.log").toStdString()));
    QVERIFY2(log.contains(QString::fromUtf8("  NC機との回線が切断された為中止\n")), qPrintable(log));
    QVERIFY2(log.endsWith(QString::fromUtf8("  受信中にｴﾗｰが発生した為に中止\n")), qPrintable(log));
    // The old program stays; beside it all that came, unless a loaded machine had not read the last
    // bytes when the line went; in any case whole lines only.
    QCOMPARE(readAll(home.file("out.nc")), kOld);
    QByteArray kept = readAll(home.file("out.nc.incomplete"));
    QVERIFY2(!kept.isEmpty() && stored.startsWith(kept) && kept.endsWith("\r\n"), kept.right(80).constData());
    QVERIFY2(r.prompts.contains(QString::fromUtf8("不完全")), qPrintable(r.prompts));
    QVERIFY2(r.prompts.contains(home.file("out.nc.incomplete")), qPrintable(r.prompts));
    // No temporary file is left beside the target.
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).filter("out.nc"),
             (QStringList{"out.nc", "out.nc.incomplete"}));
  }

  void aVanishedNcBeforeTheStartKeepsTheOldFile() {
    ProgramHome home;
    writeBytes(home.file("out.nc"), kOld);
    NcSim nc(home.path());
    QVERIFY(nc.start({"wait-open", "sleep:500"}));
    home.writeSettings({{"Read1", receiveKeys(nc.port())}});
    Run r = runProgram(home, {"R=" + home.file("out.nc"), "N=1", "END"}, 60000);
    QVERIFY2(r.finished, "the program did not end by itself");
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(readAll(home.file("out.nc")), kOld);
  }
};

QTEST_MAIN(ReceiveLineLossTest)
#include "receive_line_loss_test.moc"
