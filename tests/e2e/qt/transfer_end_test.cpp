// "END" closes the program only after a transfer that ended normally: a send or receive whose port
// cannot be opened takes its abort ending, and the program stays open with its log written. An
// existing receive target keeps its content byte for byte.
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
};

QTEST_MAIN(TransferEndTest)
#include "transfer_end_test.moc"
