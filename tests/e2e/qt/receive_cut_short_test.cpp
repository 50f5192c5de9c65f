// A receive that the NC cuts short, by a byte that is no NC character, a damaged EIA byte or its CAN,
// in the middle of a program: the old file stays, the whole lines that came are kept beside it, the
// log and the message say why, and an unattended run exits with 1.
#include "e2e/e2e_support.h"

using namespace e2e;

namespace {
const QByteArray kOld = "O9999(OLD PROGRAM)\r\nG00X0Y0\r\nM30\r\n";
}

class ReceiveCutShortTest : public QObject {
  Q_OBJECT

 private slots:
  void theNcCutsTheReceiveShort_data() {
    QTest::addColumn<bool>("eiaCode");         // the NC sends EIA, else ISO
    QTest::addColumn<QString>("readCode");     // the set's receive code: 2 EIA, 0 automatic
    QTest::addColumn<QByteArray>("stop");      // the byte that cuts the program, as it goes on the line
    QTest::addColumn<QByteArray>("unfinished");  // the line it comes in, so far
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("head");
    QTest::newRow("stray byte") << false << "0" << QByteArray("\x87") << QByteArray("G01")
                                << QString::fromUtf8("  NC機より予期しないﾊﾞｲﾄ(0x87)を受信した為中止 (4行目)\n")
                                << QString::fromUtf8("NC機より予期しないﾊﾞｲﾄ(0x87)を受信しました｡(4行目 ｢G01｣の後)");
    // 0x87 has an even number of one bits: no EIA code, a byte damaged on the way.
    QTest::newRow("damaged EIA byte") << true << "2" << QByteArray("\x87") << QByteArray("G01")
                                      << QString::fromUtf8("  NC機より予期しないﾊﾞｲﾄ(0x87)を受信した為中止 (4行目)\n")
                                      << QString::fromUtf8("NC機より予期しないﾊﾞｲﾄ(0x87)を受信しました｡(4行目 ｢G01｣の後)");
    // An EIA "3" (0x13) or "1" (0x01) with a hole too many is the byte of XOFF 0x93 or XON 0x11: the
    // line must hand it over as the damaged byte it is, neither drop it nor stop the program's output.
    for (const char* readCode : {"2", "0"}) {
      QTest::addRow("EIA 3 damaged into XOFF, code %s", readCode)
          << true << readCode << QByteArray("\x93") << QByteArray("G01X")
          << QString::fromUtf8("  NC機より予期しないﾊﾞｲﾄ(0x93)を受信した為中止 (4行目)\n")
          << QString::fromUtf8("NC機より予期しないﾊﾞｲﾄ(0x93)を受信しました｡(4行目 ｢G01 X｣の後)");
      QTest::addRow("EIA 1 damaged into XON, code %s", readCode)
          << true << readCode << QByteArray("\x11") << QByteArray("G01X")
          << QString::fromUtf8("  NC機より予期しないﾊﾞｲﾄ(0x11)を受信した為中止 (4行目)\n")
          << QString::fromUtf8("NC機より予期しないﾊﾞｲﾄ(0x11)を受信しました｡(4行目 ｢G01 X｣の後)");
    }
    QTest::newRow("CAN") << false << "0" << QByteArray("\x18") << QByteArray("G01X20.")
                         << QString::fromUtf8("  NC機より中止(CAN)信号を受信した為中止\n")
                         << QString::fromUtf8("NC機より中止(CAN)信号を受信しました｡");
  }

  void theNcCutsTheReceiveShort() {
    QFETCH(bool, eiaCode);
    QFETCH(QString, readCode);
    QFETCH(QByteArray, stop);
    QFETCH(QByteArray, unfinished);
    QFETCH(QString, logLine);
    QFETCH(QString, head);
    ProgramHome home;
    auto code = eiaCode ? eia : iso;
    writeBytes(home.file("stream.bin"),
               code("%\nO1000(TEST)\nG01X10.Y-5.\n" + unfinished) + stop + code("X20.\nG01X30.\nM30\n%\n"));
    writeBytes(home.file("out.nc"), kOld);

    NcSim nc(home.path());
    // The NC keeps its side open: the receive ends on the byte, not on a lost line.
    QVERIFY(nc.start({"wait-open", "sleep:300", "stream:" + home.file("stream.bin"), "wait-close"}));
    home.writeSettings({{"Read1", receiveKeys(nc.port(), readCode.toLatin1().constData())}});
    Run r = runProgram(home, {"R=" + home.file("out.nc"), "N=1", "END"}, 60000);
    QVERIFY2(r.finished, "the program did not end by itself");
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 1);
    nc.waitFinished();

    QString log = QString::fromStdString(cp932::toUtf8(home.log("_R.log").toStdString()));
    QVERIFY2(log.contains(logLine), qPrintable(log));
    QVERIFY2(!log.contains(QString::fromUtf8("  受信完了\n")), qPrintable(log));
    QCOMPARE(readAll(home.file("out.nc")), kOld);
    QCOMPARE(readAll(home.file("out.nc.incomplete")), QByteArray("O1000(TEST)\r\nG01 X10. Y-5.\r\n"));
    QVERIFY2(r.prompts.contains(head + "\\n" + QString::fromUtf8("元のﾌｧｲﾙは変更していません｡")),
             qPrintable(r.prompts));
    QVERIFY2(r.prompts.contains(home.file("out.nc.incomplete")), qPrintable(r.prompts));
    // No DC4 went to the NC.
    QVERIFY2(!nc.received().contains('\x14'), nc.received().toHex().constData());
  }
};

QTEST_MAIN(ReceiveCutShortTest)
#include "receive_cut_short_test.moc"
