// A receive under a file-size limit (ulimit -f): the write past the limit fails like a full disk and
// the program ends the receive with its message and log instead of being killed by the limit. What
// fits is kept in whole lines; an existing target keeps its old program and the part goes beside it.
// The message says that every received line is left in the editor, unsaved.
#include <sys/resource.h>

#include "e2e/e2e_support.h"

using namespace e2e;

namespace {
const QByteArray kOld = "O9999(OLD PROGRAM)\r\nG00X0Y0\r\nM30\r\n";
constexpr rlim_t kFileLimit = 45000;   // room for the first 1,000-line chunk and half the second

const QString kErrorEnd = QString::fromUtf8("  受信中にｴﾗｰが発生した為に中止\n");

QString receiveLog(const ProgramHome& home) {
  return QString::fromStdString(cp932::toUtf8(home.log("_R.log").toStdString()));
}

// The program started unattended with a file-size limit of its own, until its receive log ends with
// the error ending. finished: it was still running then (a failed receive leaves the window open).
Run runLimited(const ProgramHome& home, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TESVOV3_HOME", home.path());
  env.insert("TESVOV3_PROMPTS", "yes");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(home.path());
  p.setChildProcessModifier([] {
    rlimit limit{kFileLimit, kFileLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  p.start(appPath(), args);
  Run r;
  if (p.waitForStarted(10000)) {
    for (int waited = 0; waited < 60000 && p.state() == QProcess::Running && !receiveLog(home).endsWith(kErrorEnd);
         waited += 100)
      p.waitForFinished(100);
  }
  r.finished = p.state() == QProcess::Running;
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished(2000);
  }
  r.exitCode = p.exitCode();
  for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split('\n'))
    if (line.startsWith("prompt: ")) r.prompts += line + "\n";
  return r;
}
}  // namespace

class ReceiveFileLimitTest : public QObject {
  Q_OBJECT

 private slots:
  void aReceivePastTheLimitEndsWithItsMessageAndNeverReplacesAGoodFile() {
    ReceivedProgram program(2500);
    QByteArray sent = program.sent;
    const QByteArray& stored = program.stored;
    sent += "M30\n%\n";
    // The whole lines that fit under the limit; the limit itself falls inside a line.
    QByteArray part = stored.left(static_cast<int>(kFileLimit));
    QVERIFY(!part.endsWith("\r\n"));
    part.truncate(part.lastIndexOf("\r\n") + 2);

    for (bool existing : {true, false}) {
      qInfo() << (existing ? "existing target" : "new target");
      ProgramHome home;
      const QString target = home.file("out.nc");
      const QString kept = target + ".incomplete";
      writeBytes(home.file("stream.bin"), iso(sent));
      if (existing) writeBytes(target, kOld);
      NcSim nc(home.path());
      QVERIFY(nc.start({"wait-open", "sleep:300", "stream:" + home.file("stream.bin"), "wait-close"}));
      home.writeSettings({{"Read1", receiveKeys(nc.port())}});
      Run r = runLimited(home, {"R=" + target, "N=1"});
      QVERIFY2(r.finished, "the program did not live to end the receive");

      QVERIFY2(r.prompts.contains(QString::fromUtf8("受信ﾌｧｲﾙを保存できません｡")), qPrintable(r.prompts));
      QVERIFY2(r.prompts.contains(QString::fromUtf8("不完全")), qPrintable(r.prompts));
      QVERIFY2(r.prompts.contains(QString::fromUtf8("受信した全ての行は名前の無い新規文書として編集画面に残しています｡"
                                                    "\\n別の名前で保存して下さい｡")),
               qPrintable(r.prompts));
      const QString log = receiveLog(home);
      QVERIFY2(log.endsWith(kErrorEnd), qPrintable(log));
      if (existing) {
        QCOMPARE(readAll(target), kOld);
        QCOMPARE(readAll(kept), part);
        QVERIFY2(r.prompts.contains(kept), qPrintable(r.prompts));
        QVERIFY2(log.contains(QString::fromUtf8("  途中までの受信ﾃﾞｰﾀを") + kept +
                              QString::fromUtf8("に保存 元のﾌｧｲﾙは変更なし\n")),
                 qPrintable(log));
      } else {
        QCOMPARE(readAll(target), part);
        QVERIFY(!QFile::exists(kept));
        QVERIFY2(log.contains(QString::fromUtf8("  途中までの受信ﾃﾞｰﾀを") + target +
                              QString::fromUtf8("に保存 ﾌﾟﾛｸﾞﾗﾑは不完全\n")),
                 qPrintable(log));
      }
      // No temporary file is left.
      QStringList beside = QDir(home.path()).entryList(QDir::Files | QDir::Hidden).filter("out.nc");
      QCOMPARE(beside, existing ? QStringList({"out.nc", "out.nc.incomplete"}) : QStringList{"out.nc"});
    }
  }
};

QTEST_MAIN(ReceiveFileLimitTest)
#include "receive_file_limit_test.moc"
