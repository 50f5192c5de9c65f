// Sending to the simulated NC with the real program: "S=<file> N=1 END" sends the file, the
// program ends by itself after the normal end, and the NC has received exactly the expected bytes.
#include "e2e/e2e_support.h"

using namespace e2e;

namespace {
const QByteArray kProgram = "O1000\r\nG01X10.\r\nM30\r\n";

std::map<std::string, std::map<std::string, std::string>> sendSet(const QString& port, const char* code) {
  return {{"Send1", {{"Port", port.toStdString()}, {"Speed", "5"}, {"Code", code}, {"Signal", "0"},
                     {"StartChar", "1"}, {"EndChar", "0"}, {"CRLF_Type", "0"}}}};
}

// More of the set's send keys, and whether "Setting.ini" is UTF-8 behind its mark.
struct SetFile {
  std::map<std::string, std::string> sendKeys;
  bool utf8Mark = false;
};
}  // namespace

class SendTest : public QObject {
  Q_OBJECT

  // logLines: lines that the log must hold as well.
  void sendAndCheck(const char* code, const QByteArray& program, const QStringList& ncSteps,
                    const QByteArray& expected, const QStringList& logLines = {}, const SetFile& setFile = {}) {
    ProgramHome home;
    NcSim nc(home.path());
    QVERIFY(nc.start(ncSteps));
    auto sections = sendSet(nc.port(), code);
    sections["Send1"].insert(setFile.sendKeys.begin(), setFile.sendKeys.end());
    home.writeSettings(sections, setFile.utf8Mark);
    writeBytes(home.file("a.nc"), program);
    Run r = runProgram(home, {"S=" + home.file("a.nc"), "N=1", "END"});
    QVERIFY2(r.finished, "the program did not end by itself");
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(nc.waitFinished());
    QCOMPARE(nc.exitCode(), 0);
    QByteArray got = nc.received();
    QCOMPARE(got.size(), expected.size());
    QCOMPARE(got.toHex(' '), expected.toHex(' '));
    QString log = QString::fromStdString(cp932::toUtf8(home.log("_S.log").toStdString()));
    QStringList lines = log.split('\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() > 5, qPrintable(log));
    // Every line: the date and time, two blanks, the text.
    QRegularExpression stamp("^\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}:\\d{2}  \\S");
    for (const QString& line : lines) QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
    QVERIFY(lines[0].endsWith(QString::fromUtf8("  送信")));
    QVERIFY(lines[1].endsWith(QString::fromUtf8("  全ﾃﾞｰﾀを送信")));
    QVERIFY(log.contains(QString::fromUtf8("  NC機からの開始信号待ち\n")));
    QVERIFY(log.contains(QString::fromUtf8("  NC機より送信開始信号を受信\n")));
    QVERIFY(lines.last().endsWith(QString::fromUtf8("  送信完了")));
    for (const QString& line : logLines) QVERIFY2(log.contains("  " + line + "\n"), qPrintable(line + "\n" + log));
    QVERIFY(r.prompts.isEmpty());
  }

 private slots:
  void isoWithEvenParityStartAndEndCodes() {
    // A line end, "%", the lines with LF, then a line end and "%"; ISO sets bit 7 for even parity.
    // A code outside the list (from an edited file) is ISO as well.
    for (const char* code : {"0", "9", "-1"}) {
      sendAndCheck(code, kProgram, {"wait-open", "sleep:300", "sendhex:11", "wait-close"},
                   QByteArray::fromHex("0a a5 cf b1 30 30 30 0a 47 30 b1 d8 b1 30 2e 0a 4d 33 30 0a 0a a5"),
                   {"送信ｺｰﾄﾞはISOｺｰﾄﾞ", "ﾃﾞｰﾀ長8　ﾊﾟﾘﾃｨ無し"});
      QVERIFY2(!QTest::currentTestFailed(), code);
    }
  }

  void eiaByItsTable() {
    // EIA sends no line end before the start code.
    sendAndCheck("1", kProgram, {"wait-open", "sleep:300", "sendhex:11", "wait-close"},
                 QByteArray::fromHex("0b 46 01 20 20 20 80 67 20 01 37 01 20 6b 80 54 13 20 80 80 0b"));
  }

  void aSkipTextThatShiftJisCannotHoldBlanksNothing() {
    // "Setting.ini" in UTF-8 with its mark: the wave dash that Japanese input methods type matches
    // nothing on the wire (it never turns into a "?" that blanks the program's own); a "?" does.
    const QByteArray program = "O1000(A?B)\r\nG01X10.\r\nM30\r\n";
    const struct {
      const char* skip;
      QByteArray sent;
    } cases[] = {{"〜", "\n%O1000(A?B)\nG01X10.\nM30\n\n%"}, {"?", "\n%O1000(A B)\nG01X10.\nM30\n\n%"}};
    for (const auto& c : cases) {
      sendAndCheck("0", program, {"wait-open", "sleep:300", "sendhex:11", "wait-close"}, iso(c.sent), {},
                   SetFile{{{"SendMsg", c.skip}}, true});
      QVERIFY2(!QTest::currentTestFailed(), c.skip);
    }
  }

  void aJapaneseCommentGoesOutAsItsShiftJisBytes() {
    // Kanji and kana that Shift-JIS holds are sent as they are (a character it lacks refuses the send).
    const QByteArray comment = QByteArray::fromStdString(cp932::toCp932("(工具ｺﾒﾝﾄ～)"));
    sendAndCheck("2", "O1000" + comment + "\r\nM30\r\n", {"wait-open", "sleep:300", "sendhex:11", "wait-close"},
                 "\n%O1000" + comment + "\nM30\n\n%");
  }

  void theNcPausesAndResumesAndEveryByteArrivesOnce() {
    // The NC reads slowly, so its pauses come while the program is still sending. In ISO code its
    // DC3 carries the parity bit (0x93), the program's pause byte.
    LongProgram p(1000);
    sendAndCheck("0", p.file,
                 {"wait-open", "sleep:300", "rate:40000", "sendhex:11", "expect:5000", "sendhex:93", "sleep:700",
                  "sendhex:11", "expect:15000", "sendhex:93", "sleep:300", "sendhex:11", "rate:0", "wait-close"},
                 iso(p.sentAscii));
  }
};

QTEST_MAIN(SendTest)
#include "send_test.moc"
