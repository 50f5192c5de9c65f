// A FIFO where the program keeps its settings neither holds the program up at start nor is replaced
// at the close: the send runs with the defaults, the close reports the file that it cannot write, and
// the FIFO stays a FIFO.
#include <sys/stat.h>

#include "e2e/e2e_support.h"

using namespace e2e;

class OddFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void aFifoInPlaceOfTheMainIniFile() {
    ProgramHome home;
    const QString ini = home.file("TesvoV3.INI");
    QVERIFY(::mkfifo(QFile::encodeName(ini).constData(), 0600) == 0);
    writeBytes(home.file("nc.bin"), "\x11");   // DC1: the NC is ready
    NcSim nc(home.path());
    QVERIFY(nc.start({"wait-open", "sleep:300", "rate:40000", "sendfile:" + home.file("nc.bin"), "wait-close"}));
    home.writeSettings({{"Send1", {{"Port", nc.port().toStdString()}, {"Speed", "5"}, {"Code", "0"}, {"Signal", "0"},
                                   {"StartChar", "1"}, {"EndChar", "0"}, {"CRLF_Type", "0"}}}});
    writeBytes(home.file("a.nc"), "O1000\r\nM30\r\n");
    Run r = runProgram(home, {"S=" + home.file("a.nc"), "N=1", "END"});
    QVERIFY2(r.finished, "the program did not end by itself");
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.prompts.contains(QString::fromUtf8("設定ﾌｧｲﾙに書き込めません｡\\n") + ini + "\\n"), qPrintable(r.prompts));
    QVERIFY2(r.prompts.contains("Not a regular file"), qPrintable(r.prompts));
    struct stat st {};
    QVERIFY(::lstat(QFile::encodeName(ini).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
  }
};

QTEST_MAIN(OddFilesTest)
#include "odd_files_test.moc"
