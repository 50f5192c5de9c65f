// Receiving from the simulated NC with the real program: "R=<file> N=<set> END" receives into the
// file, closes the line with DC4 and ends by itself; the file holds the program with CR LF.
#include "e2e/e2e_support.h"

using namespace e2e;

namespace {
const QByteArray kSent = "%\nO1000(TEST)\nG01 X10. Y-5.\nM30\n%\n";
const QByteArray kStored = "O1000(TEST)\r\nG01 X10. Y-5.\r\nM30\r\n";

std::map<std::string, std::map<std::string, std::string>> readSet(int set, const QString& port) {
  // "Signal" 1: a pseudo-terminal has no CD line to signal the start with.
  return {{"Read" + std::to_string(set),
           {{"Port", port.toStdString()}, {"Speed", "5"}, {"Code", "0"}, {"Signal", "1"}}}};
}
}  // namespace

class ReceiveTest : public QObject {
  Q_OBJECT

  // Runs one receive of `stream` with set `set` into `target`; returns the log.
  QString receive(int set, const QByteArray& stream, const QString& target, QByteArray& toNc, ProgramHome& home) {
    writeBytes(home.file("stream.bin"), stream);
    NcSim nc(home.path());
    if (!nc.start({"wait-open", "sleep:300", "stream:" + home.file("stream.bin"), "wait-close"})) return "no nc_sim";
    home.writeSettings(readSet(set, nc.port()));
    Run r = runProgram(home, {"R=" + target, "N=" + QString::number(set), "END"});
    if (!r.finished) return "the program did not end by itself";
    nc.waitFinished();
    toNc = nc.received();
    return QString::fromStdString(cp932::toUtf8(home.log("_R.log").toStdString()));
  }

 private slots:
  void isoDetectedByParity() {
    ProgramHome home;
    QByteArray toNc;
    QString log = receive(1, iso(kSent), home.file("out.nc"), toNc, home);
    QCOMPARE(readAll(home.file("out.nc")), kStored);
    QCOMPARE(toNc.toHex(' '), QByteArray("14"));   // the closing DC4
    QVERIFY2(log.contains(QString::fromUtf8("  自動判別でISOｺｰﾄﾞを検出\n")), qPrintable(log));
    QVERIFY(log.contains(QString::fromUtf8("  NC機より完了（％）を受信した為終了\n")));
    QVERIFY(log.endsWith(QString::fromUtf8("  受信完了\n")));
  }

  void eiaDetectedByParity() {
    ProgramHome home;
    QByteArray toNc;
    QString log = receive(1, eia(kSent), home.file("out.nc"), toNc, home);
    QCOMPARE(readAll(home.file("out.nc")), kStored);
    QVERIFY2(log.contains(QString::fromUtf8("  自動判別でEIAｺｰﾄﾞを検出\n")), qPrintable(log));
    QVERIFY(log.endsWith(QString::fromUtf8("  受信完了\n")));
  }
};

QTEST_MAIN(ReceiveTest)
#include "receive_test.moc"
