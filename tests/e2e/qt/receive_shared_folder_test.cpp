// A folder that several computers share: a receive writes its temporary file there while another
// program starts with that folder and receives into it too. The receive runs in a process-number
// space of its own, as on another computer, so its file's number runs nowhere here; the other
// program's clean-ups must leave that file alone, and the receive must still reach its target.
#include <signal.h>

#include <cerrno>

#include "e2e/e2e_support.h"

using namespace e2e;

namespace {
const QByteArray kOther = "%\nO2000\nG00X0\nM30\n%\n";

// A process number that runs nowhere here: that of a process that has ended.
qint64 endedProcessNumber() {
  QProcess p;
  p.start("true", {});
  if (!p.waitForStarted(5000)) return 0;
  const qint64 pid = p.processId();
  p.waitForFinished(5000);
  return pid;
}

// The command that starts a program in a process-number space of its own, as the given number.
QStringList elsewhereAs(qint64 pid) {
  return {"unshare", "--pid", "--fork", "--mount-proc", "--kill-child", "sh", "-c",
          "echo " + QString::number(pid - 1) + " > /proc/sys/kernel/ns_last_pid && \"$0\" \"$@\""};
}

QStringList tempFiles(const ProgramHome& home, const QString& target) {
  return QDir(home.path()).entryList({"." + target + ".tesvo-*.tmp"}, QDir::Files | QDir::Hidden);
}
}  // namespace

class ReceiveSharedFolderTest : public QObject {
  Q_OBJECT

 private slots:
  void aReceiveElsewhereKeepsItsFileThroughAnotherProgramsCleanUp() {
    const QStringList elsewhereCommand = elsewhereAs(endedProcessNumber());
    QProcess probe;
    probe.start(elsewhereCommand[0], elsewhereCommand.mid(1) + QStringList{"true"});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
      QSKIP("no process-number space of its own can be made here");

    ProgramHome home;
    // The first 1,500 lines, a pause until the test says go, then the rest.
    ReceivedProgram program(3000);
    const int split = program.sent.indexOf("N01501");
    writeBytes(home.file("first.bin"), iso(program.sent.left(split)));
    writeBytes(home.file("rest.bin"), iso(program.sent.mid(split) + "M30\n%\n"));
    writeBytes(home.file("other.bin"), iso(kOther));
    NcSim nc(home.path());
    QVERIFY(nc.start({"wait-open", "sleep:300", "stream:" + home.file("first.bin"), "wait-file:" + home.file("go"),
                      "stream:" + home.file("rest.bin"), "wait-close"},
                     60000));
    QDir(home.path()).mkdir("other");
    NcSim otherNc(home.path() + "/other");
    QVERIFY(otherNc.start({"wait-open", "sleep:300", "stream:" + home.file("other.bin"), "wait-close"}));
    home.writeSettings({{"Read1", receiveKeys(nc.port())}, {"Read2", receiveKeys(otherNc.port())}});

    RunningProgram elsewhere(home, {"R=" + home.file("recv.nc"), "N=1", "END"}, "yes", elsewhereCommand);
    // The first chunk of lines is in the temporary file.
    QStringList held;
    for (int i = 0; i < 300 && held.isEmpty(); ++i) {
      QTest::qWait(100);
      for (const QString& name : tempFiles(home, "recv.nc"))
        if (QFileInfo(home.file(name)).size() > 0) held = {name};
    }
    QVERIFY2(!held.isEmpty(), "the receive did not write its temporary file");
    const qint64 owner = held[0].section(".tesvo-", 1).section('-', 0, 0).toLongLong();
    if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH)
      QSKIP("the receive's process number runs here too");

    // The other program starts with the same folder and receives into it.
    Run other = runProgram(home, {"R=" + home.file("other.nc"), "N=2", "END"});
    QVERIFY(other.finished);
    QCOMPARE(other.exitCode, 0);
    QCOMPARE(readAll(home.file("other.nc")), QByteArray("O2000\r\nG00 X0\r\nM30\r\n"));
    QCOMPARE(tempFiles(home, "recv.nc"), held);

    writeBytes(home.file("go"), "");
    QVERIFY2(elsewhere.waitFinished(60000), "the receive did not end by itself");
    Run r = elsewhere.result();
    QVERIFY2(r.prompts.isEmpty(), qPrintable(r.prompts));
    QCOMPARE(r.exitCode, 0);
    QVERIFY(readAll(home.file("recv.nc")) == program.stored + "M30\r\n");
    QVERIFY(tempFiles(home, "recv.nc").isEmpty());
    QVERIFY(nc.waitFinished());
  }
};

QTEST_MAIN(ReceiveSharedFolderTest)
#include "receive_shared_folder_test.moc"
