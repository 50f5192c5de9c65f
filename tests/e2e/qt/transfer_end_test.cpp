// "END" closes the program only after a transfer that ended normally: a send or receive whose port
// cannot be opened takes its abort ending, and the program stays open with its log written. An
// existing receive target keeps its content byte for byte. A run that ends by itself tells by its
// exit status whether the transfer completed.
#include "e2e/e2e_support.h"

using namespace e2e;

namespace {
const QByteArray kProgram = "O1000\r\nG01X1.\r\nM30\r\n";
}

class TransferEndTest : public QObject {
  Q_OBJECT

  struct Outcome {
    bool stillRunning = false;
    QString log;
    QString prompts;
  };

  Outcome failedAtThePort(const char* section, const QString& key, const QString& logSuffix) {
    Outcome o;
    ProgramHome home;
    home.writeSettings({{section, {{"Port", home.file("no-such-port").toStdString()}, {"Speed", "5"}}}});
    writeBytes(home.file("a.nc"), kProgram);
    RunningProgram app(home, {key + "=" + home.file("a.nc"), "N=1", "END"});
    // The ending writes the log at once; the finishing timer runs 2 s later and must not close.
    o.stillRunning = !app.waitFinished(4000);
    app.stop();
    o.prompts = app.result().prompts;
    o.log = QString::fromStdString(cp932::toUtf8(home.log(logSuffix.toUtf8().constData()).toStdString()));
    if (key == "R") o.log += readAll(home.file("a.nc")) == kProgram ? "<target kept>" : "<target changed>";
    return o;
  }

 private slots:
  void aSendThatFailsAtThePortLeavesTheProgramOpen() {
    Outcome o = failedAtThePort("Send1", "S", "_S.log");
    QVERIFY(o.stillRunning);
    QVERIFY2(!o.prompts.isEmpty(), "the port's message");
    QVERIFY2(o.log.contains(QString::fromUtf8("  通信設定不可で中止\n")), qPrintable(o.log));
    QVERIFY2(o.log.contains(QString::fromUtf8("  送信中止　ｴﾗｰ番号 1020\n")), qPrintable(o.log));
  }

  void aReceiveThatFailsAtThePortLeavesTheProgramOpen() {
    Outcome o = failedAtThePort("Read1", "R", "_R.log");
    QVERIFY(o.stillRunning);
    QVERIFY2(!o.prompts.isEmpty(), "the port's message");
    QVERIFY2(o.log.contains(QString::fromUtf8("  通信設定不可で中止\n")), qPrintable(o.log));
    QVERIFY2(o.log.contains(QString::fromUtf8("  受信中止　ｴﾗｰ番号 2001\n")), qPrintable(o.log));
    QVERIFY2(o.log.endsWith("<target kept>"), qPrintable(o.log));
  }

  void theExitStatusTellsWhetherTheTransferCompleted_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("program");      // the file sent
    QTest::addColumn<QByteArray>("fromNc");       // what the NC sends once the port is open
    QTest::addColumn<QStringList>("then");        // the NC's steps after that; its end hangs up
    QTest::addColumn<int>("exitCode");
    const QByteArray dc1 = "\x11";
    const QStringList toTheEnd{"wait-close"};
    QTest::newRow("send completed") << "S" << kProgram << dc1 << toTheEnd << 0;
    // Longer than the line holds: the NC reads slowly and goes away in the middle.
    QTest::newRow("send, line lost") << "S" << LongProgram(10000).file << dc1 << QStringList{"expect:5000"} << 1;
    const QByteArray received = iso("%\nO1000\nG01X1.\nM30\n%\n");
    QTest::newRow("receive completed") << "R" << QByteArray() << received << toTheEnd << 0;
    // Cut in the middle of a line; the NC goes away.
    QTest::newRow("receive, line lost") << "R" << QByteArray() << received.left(14) << QStringList{"sleep:500"} << 1;
  }
  void theExitStatusTellsWhetherTheTransferCompleted() {
    QFETCH(QString, key);
    QFETCH(QByteArray, program);
    QFETCH(QByteArray, fromNc);
    QFETCH(QStringList, then);
    QFETCH(int, exitCode);
    ProgramHome home;
    writeBytes(home.file("nc.bin"), fromNc);
    NcSim nc(home.path());
    QVERIFY(nc.start(QStringList{"wait-open", "sleep:300", "rate:40000", "sendfile:" + home.file("nc.bin")} + then));
    const std::string port = nc.port().toStdString();
    if (key == "S") {
      home.writeSettings({{"Send1", {{"Port", port}, {"Speed", "5"}, {"Code", "0"}, {"Signal", "0"}, {"StartChar", "1"},
                                     {"EndChar", "0"}, {"CRLF_Type", "0"}}}});
      writeBytes(home.file("a.nc"), program);
    } else {
      home.writeSettings({{"Read1", receiveKeys(nc.port())}});
    }
    Run r = runProgram(home, {key + "=" + home.file(key == "S" ? "a.nc" : "out.nc"), "N=1", "END"});
    QVERIFY2(r.finished, "the program did not end by itself");
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.exitCode, exitCode);
  }
};

QTEST_MAIN(TransferEndTest)
#include "transfer_end_test.moc"
