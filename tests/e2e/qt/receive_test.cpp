// Receiving from the simulated NC with the real program: "R=<file> N=<set> END" receives into the
// file, closes the line with DC4 and ends by itself; the file holds the program with CR LF.
#include "e2e/e2e_support.h"

using namespace e2e;

namespace {
const QByteArray kSent = "%\nO1000(TEST)\nG01 X10. Y-5.\nM30\n%\n";
const QByteArray kStored = "O1000(TEST)\r\nG01 X10. Y-5.\r\nM30\r\n";
}  // namespace

class ReceiveTest : public QObject {
  Q_OBJECT

  struct Receipt {
    bool ncStarted = false;
    Run run;
    QByteArray toNc;   // what the program sent to the NC
    QString log;
  };

  // One unattended receive of `stream` with set `set` and receive code `code` into `target`. The NC
  // plays the stream with `ncStep`: "stream" heeds the program's DC3, "sendfile" does not.
  Receipt receiveWith(ProgramHome& home, const QByteArray& stream, const QString& target, int set = 1,
                      const char* code = "0", const QString& ncStep = "stream", int timeoutMs = 60000) {
    Receipt out;
    writeBytes(home.file("stream.bin"), stream);
    NcSim nc(home.path());
    if (!nc.start({"wait-open", "sleep:300", ncStep + ":" + home.file("stream.bin"), "wait-close"})) return out;
    out.ncStarted = true;
    home.writeSettings({{"Read" + std::to_string(set), receiveKeys(nc.port(), code)}});
    out.run = runProgram(home, {"R=" + target, "N=" + QString::number(set), "END"}, timeoutMs);
    if (!out.run.finished) return out;
    nc.waitFinished();
    out.toNc = nc.received();
    out.log = QString::fromStdString(cp932::toUtf8(home.log("_R.log").toStdString()));
    return out;
  }

  // Runs one receive of `stream` with set `set` into `target`; returns the log.
  QString receive(int set, const QByteArray& stream, const QString& target, QByteArray& toNc, ProgramHome& home) {
    Receipt r = receiveWith(home, stream, target, set);
    if (!r.ncStarted) return "no nc_sim";
    if (!r.run.finished) return "the program did not end by itself";
    toNc = r.toNc;
    return r.log;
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

  // A name near the file system's limit of 255 bytes, in Japanese characters: the receive works
  // beside it and leaves nothing else there.
  void aLongJapaneseName() {
    ProgramHome home;
    const QString name = QString(82, QChar(0x3042)) + ".nc";   // 249 bytes
    QCOMPARE(name.toUtf8().size(), 249);
    QByteArray toNc;
    QString log = receive(1, iso(kSent), home.file(name), toNc, home);
    QCOMPARE(readAll(home.file(name)), kStored);
    QVERIFY2(log.endsWith(QString::fromUtf8("  受信完了\n")), qPrintable(log));
    const QStringList beside = QDir(home.path()).entryList({QChar(0x3042) + QString("*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(beside, QStringList{name});
    QVERIFY(QDir(home.path()).entryList({"*.tesvo-*"}, QDir::Files | QDir::Hidden).isEmpty());
  }

  // With the pause byte 0x13 every EIA "3" is that byte on the wire: it must reach the file as a
  // digit, and the closing DC4 must still leave.
  void eiaThreesWithThePauseByte0x13() {
    const QByteArray sent = "%\nO1234(3)\nG03X3.Y-33.I3.J-3.3\nS3333M3\nM30\n%\n";
    const QByteArray stored = "O1234(3)\r\nG03 X3. Y-33. I3. J-3.3\r\nS3333 M3\r\nM30\r\n";
    for (const char* code : {"2", "0"}) {
      ProgramHome home;
      writeBytes(home.file("TesvoV3.INI"), "[Setting]\r\nDC3(0X93)=N\r\n");
      Receipt r = receiveWith(home, eia(sent), home.file("out.nc"), 1, code, "sendfile");
      QVERIFY(r.ncStarted);
      QVERIFY2(r.run.finished, code);
      QCOMPARE(readAll(home.file("out.nc")), stored);
      QCOMPARE(r.toNc.toHex(' '), QByteArray("14"));
      QVERIFY2(r.log.contains(QString::fromUtf8("  一時停止ｺｰﾄﾞ0x13\n")), qPrintable(r.log));
      QVERIFY2(r.log.endsWith(QString::fromUtf8("  受信完了\n")), qPrintable(r.log));
    }
  }

  // One XOFF from the NC between lines, and no XON after it: with the code set to ISO or ASCII it
  // is passed over, and it holds nothing the program sends, so the closing DC4 still goes out and
  // the unattended run ends by itself.
  void anXoffFromTheNcHoldsNothingTheProgramSends_data() {
    QTest::addColumn<QString>("readCode");
    QTest::addColumn<bool>("pause93");
    QTest::newRow("ISO, 0x93") << "3" << true;
    QTest::newRow("ISO, 0x13") << "3" << false;
    QTest::newRow("ASCII, 0x93") << "1" << true;
  }
  void anXoffFromTheNcHoldsNothingTheProgramSends() {
    QFETCH(QString, readCode);
    QFETCH(bool, pause93);
    ProgramHome home;
    if (!pause93) writeBytes(home.file("TesvoV3.INI"), "[Setting]\r\nDC3(0X93)=N\r\n");
    QByteArray head = "%\nO1234\nG00X0\n", tail = "M30\n%\n";
    if (readCode == "3") {
      head = iso(head);
      tail = iso(tail);
    }
    Receipt r = receiveWith(home, head + (pause93 ? "\x93" : "\x13") + tail, home.file("out.nc"), 1,
                            readCode.toLatin1().constData(), "sendfile", 30000);
    QVERIFY(r.ncStarted);
    QVERIFY2(r.run.finished, "the program did not end by itself");
    QCOMPARE(r.run.exitCode, 0);
    QCOMPARE(readAll(home.file("out.nc")), QByteArray("O1234\r\nG00 X0\r\nM30\r\n"));
    QCOMPARE(r.toNc.toHex(' '), QByteArray("14"));
    QVERIFY2(r.log.endsWith(QString::fromUtf8("  受信完了\n")), qPrintable(r.log));
  }

  // An NC without DC codes ends its tape with feed after the closing "%" and sends nothing more: the
  // feed ends the receive, the program is stored and the unattended run ends with 0.
  void trailingFeedAfterTheClosingPercent_data() {
    QTest::addColumn<bool>("eiaTape");
    QTest::newRow("ISO") << false;
    QTest::newRow("EIA") << true;
  }
  void trailingFeedAfterTheClosingPercent() {
    QFETCH(bool, eiaTape);
    ProgramHome home;
    const QByteArray feed(20, '\0');
    auto code = eiaTape ? eia : iso;
    Receipt r = receiveWith(home, code("%\nO1000(TEST)\nG01X10.Y-5.\nM30\n%") + feed, home.file("out.nc"), 1,
                            "0", "stream", 30000);
    QVERIFY(r.ncStarted);
    QVERIFY2(r.run.finished, "the program did not end by itself");
    QCOMPARE(r.run.exitCode, 0);
    QCOMPARE(readAll(home.file("out.nc")), kStored);
    QCOMPARE(r.toNc.toHex(' '), QByteArray("14"));
    QVERIFY2(r.log.contains(QString::fromUtf8("  NC機より完了（％）を受信した為終了\n")), qPrintable(r.log));
    QVERIFY2(r.log.endsWith(QString::fromUtf8("  受信完了\n")), qPrintable(r.log));
  }
};

QTEST_MAIN(ReceiveTest)
#include "receive_test.moc"
