// A receive onto a write-protected program, by an ordinary user in a folder he may write: refused
// before the line opens, with the message and the error ending of a target that cannot be written,
// and the program left as it was. The same user receives onto a file he may write. Root may write
// every file: as root the test starts the program as the user "nobody". An OSP receive, which
// learns its file's name only at its end, leaves such a program too and keeps what came beside it;
// a target that is no regular file is refused as a folder is.
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "e2e/e2e_support.h"

using namespace e2e;

namespace {
const QByteArray kOld = "O0001(PROVEN)\r\nG00X0Y0\r\nM30\r\n";
const QByteArray kSent = "%\nO1000(TEST)\nM30\n%\n";
const QByteArray kStored = "O1000(TEST)\r\nM30\r\n";

// The receive log once it ends with ending, or as it stands after a minute.
QString waitForReceiveLogEnding(RunningProgram& app, const ProgramHome& home, const QString& ending) {
  QString log;
  for (int waited = 0; waited < 60000 && !log.endsWith(ending); waited += 100) {
    app.waitFinished(100);
    log = QString::fromStdString(cp932::toUtf8(home.log("_R.log").toStdString()));
  }
  return log;
}
}  // namespace

class ReceiveProtectedTargetTest : public QObject {
  Q_OBJECT
  QStringList asNobody_;

 private slots:
  void initTestCase() {
    if (geteuid() != 0) return;
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty()) QSKIP("no setpriv to run the program as an ordinary user");
    asNobody_ = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
  }

  void aProtectedTargetIsRefusedBeforeTheLineOpens_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("writable") << 0666;
    QTest::newRow("write-protected") << 0444;
  }
  void aProtectedTargetIsRefusedBeforeTheLineOpens() {
    QFETCH(int, mode);
    const bool refused = mode == 0444;
    ProgramHome home;
    QCOMPARE(chmod(home.path().toLocal8Bit().constData(), 0777), 0);
    const QString target = home.file("O0001.nc");
    writeBytes(target, kOld);
    QCOMPARE(chmod(target.toLocal8Bit().constData(), static_cast<mode_t>(mode)), 0);
    writeBytes(home.file("stream.bin"), iso(kSent));
    NcSim nc(home.path());
    QVERIFY(nc.start({"wait-open", "sleep:300", "stream:" + home.file("stream.bin"), "wait-close"}, 10000));
    // The user may open the line: only the target's protection stops the receive.
    QCOMPARE(chmod(nc.port().toLocal8Bit().constData(), 0666), 0);
    home.writeSettings({{"Read1", receiveKeys(nc.port())}});

    RunningProgram app(home, {"R=" + target, "N=1", "END"}, "yes", asNobody_);
    const QString ending = QString::fromUtf8(refused ? "  受信中にｴﾗｰが発生した為に中止\n" : "  受信完了\n");
    const QString log = waitForReceiveLogEnding(app, home, ending);
    QVERIFY2(log.endsWith(ending), qPrintable(log));
    // A receive that failed leaves the window open, whatever "END" asked; a good one closes it.
    QCOMPARE(app.waitFinished(refused ? 1000 : 30000), !refused);
    app.stop();
    Run r = app.result();
    if (!refused) QCOMPARE(r.exitCode, 0);
    QCOMPARE(readAll(target), refused ? kOld : kStored);
    struct stat st {};
    QCOMPARE(stat(target.toLocal8Bit().constData(), &st), 0);
    QCOMPARE(static_cast<int>(st.st_mode & 07777), mode);
    QCOMPARE(log.contains(QString::fromUtf8(" ﾎﾟｰﾄｵｰﾌﾟﾝ\n")), !refused);
    if (refused) {
      QVERIFY2(r.prompts.contains(QString::fromUtf8("受信ﾌｧｲﾙを保存できません｡\\n") + target + "\\n"),
               qPrintable(r.prompts));
    } else {
      nc.waitFinished();
      QCOMPARE(nc.received().toHex(' '), QByteArray("14"));   // the closing DC4
    }
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).filter("O0001.nc"),
             QStringList{"O0001.nc"});
  }

  // An OSP receive learns its file's name only at its end: a program of that name that its owner
  // made read-only stays as it is, the program that came is kept beside it, the message names both,
  // and the run does not end as done.
  void anOspReceiveLeavesAReadOnlyProgramOfItsName() {
    ProgramHome home;
    QCOMPARE(chmod(home.path().toLocal8Bit().constData(), 0777), 0);
    QVERIFY(QDir().mkpath(home.file("osp")));
    QCOMPARE(chmod(home.file("osp").toLocal8Bit().constData(), 0777), 0);
    const QString target = home.file("osp/O1234.MIN");
    const QString kept = target + ".incomplete";
    writeBytes(target, kOld);
    if (!asNobody_.isEmpty()) QCOMPARE(chown(target.toLocal8Bit().constData(), 65534, 65534), 0);
    QCOMPARE(chmod(target.toLocal8Bit().constData(), 0444), 0);
    writeBytes(home.file("stream.bin"), iso("$O1234.MIN%\n" + kSent.mid(2)));
    NcSim nc(home.path());
    QVERIFY(nc.start({"wait-open", "sleep:300", "stream:" + home.file("stream.bin"), "wait-close"}, 10000));
    QCOMPARE(chmod(nc.port().toLocal8Bit().constData(), 0666), 0);
    home.writeSettings({{"Read11", receiveKeys(nc.port(), "3")}});

    RunningProgram app(home, {"R=" + home.file("osp") + "/", "N=11", "END"}, "yes", asNobody_);
    const QString ending = QString::fromUtf8("  受信中にｴﾗｰが発生した為に中止\n");
    const QString log = waitForReceiveLogEnding(app, home, ending);
    QVERIFY2(log.endsWith(ending), qPrintable(log));
    QVERIFY2(log.contains(QString::fromUtf8("  ﾌｧｲﾙ名O1234.MINで保存できない為") + kept), qPrintable(log));
    // The program is safe beside it: the unattended run ends by itself, as a failure.
    QVERIFY(app.waitFinished(30000));
    Run r = app.result();
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(readAll(target), kOld);
    struct stat st {};
    QCOMPARE(stat(target.toLocal8Bit().constData(), &st), 0);
    QCOMPARE(static_cast<int>(st.st_mode & 07777), 0444);
    QCOMPARE(readAll(kept), kStored);
    QVERIFY2(r.prompts.contains(QString::fromUtf8("受信ﾌｧｲﾙを保存できません｡\\n") + target + "\\n"),
             qPrintable(r.prompts));
    QVERIFY2(r.prompts.contains("\\n" + kept), qPrintable(r.prompts));
    QVERIFY(!QFile::exists(home.file("osp/osp_data.tmp")));
    // The NC sent its whole program: it gets its closing DC4 as after a good receive.
    nc.waitFinished();
    QCOMPARE(nc.received().toHex(' '), QByteArray("14"));
  }

  // A target that is there but is no regular file is refused before the line opens, a FIFO as a
  // folder: nothing goes to the NC, and the FIFO stays a FIFO.
  void aTargetThatIsNoRegularFileIsRefusedBeforeTheLineOpens_data() {
    QTest::addColumn<bool>("fifo");
    QTest::newRow("folder") << false;
    QTest::newRow("FIFO") << true;
  }
  void aTargetThatIsNoRegularFileIsRefusedBeforeTheLineOpens() {
    QFETCH(bool, fifo);
    ProgramHome home;
    const QString target = home.file("O0001.nc");
    const QByteArray path = target.toLocal8Bit();
    if (fifo) QCOMPARE(mkfifo(path.constData(), 0644), 0);
    else QVERIFY(QDir().mkdir(target));
    writeBytes(home.file("stream.bin"), iso(kSent));
    NcSim nc(home.path());
    QVERIFY(nc.start({"wait-open", "sleep:300", "stream:" + home.file("stream.bin"), "wait-close"}, 10000));
    home.writeSettings({{"Read1", receiveKeys(nc.port())}});

    RunningProgram app(home, {"R=" + target, "N=1", "END"});
    const QString ending = QString::fromUtf8("  受信中にｴﾗｰが発生した為に中止\n");
    const QString log = waitForReceiveLogEnding(app, home, ending);
    QVERIFY2(log.endsWith(ending), qPrintable(log));
    QVERIFY2(!log.contains(QString::fromUtf8(" ﾎﾟｰﾄｵｰﾌﾟﾝ\n")), qPrintable(log));
    QVERIFY(!app.waitFinished(1000));
    app.stop();
    Run r = app.result();
    const QString reason = fifo ? QString::fromUtf8("Not a regular file") : QString::fromUtf8(strerror(EISDIR));
    QVERIFY2(r.prompts.contains(QString::fromUtf8("受信ﾌｧｲﾙを保存できません｡\\n") + target + "\\n" + reason),
             qPrintable(r.prompts));
    struct stat st {};
    QCOMPARE(lstat(path.constData(), &st), 0);
    QVERIFY(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
    QCOMPARE(nc.received(), QByteArray());
  }
};

QTEST_MAIN(ReceiveProtectedTargetTest)
#include "receive_protected_target_test.moc"
