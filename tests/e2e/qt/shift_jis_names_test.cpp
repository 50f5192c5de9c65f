// Files and folders named in Shift-JIS bytes, as a zip archive from a Windows machine unpacks them:
// the NC gets the file name's own code page 932 bytes, and the logs name each file and folder by
// the bytes of its name.
#include "e2e/e2e_support.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace e2e;

namespace {

// Used as a folder name in raw bytes; its second byte is 0x5C, the ASCII backslash, so escaped()
// must turn it into an octal escape or printf '%b' would read it as the start of an escape.
const std::string kSoft = "\x83\x5C\x83\x74\x83\x67";  // ソフト
const std::string kTest = "\x83\x65\x83\x58\x83\x67";  // テスト

// A folder of the program's home with a name in raw bytes; Qt's own removal cannot see such names.
class RawFolder {
 public:
  // The path stays a std::string so that the raw bytes reach mkdir and the later file calls
  // unchanged.
  RawFolder(const ProgramHome& home, const std::string& name) : path_(home.path().toStdString() + "/" + name) {
    ::mkdir(path_.c_str(), 0755);
  }
  // remove_all with an error_code never throws; since each test declares the folder after its
  // ProgramHome, the folder is removed first.
  ~RawFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  // The temporary stream is opened in binary, so CR LF stays as written, and it is closed at the
  // end of the statement, so the file is complete before its path is returned.
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

 private:
  std::string path_;
};

// Logs are compared as raw bytes here, so cp turns each expected UTF-8 text into its code page 932
// bytes.
QByteArray bytes(const std::string& s) { return QByteArray::fromStdString(s); }
QByteArray cp(const char* utf8) { return bytes(cp932::toCp932(utf8)); }

// A command line cannot carry bytes that are no UTF-8 through QProcess: the shell puts the first
// argument together from octal escapes.
QStringList rawFirstArgument() { return {"sh", "-c", "a=$(printf '%b' \"$1\"); shift; exec \"$0\" \"$a\" \"$@\""}; }
// Each byte of 0x80 or above, each backslash and each percent becomes "\0" and three octal digits,
// which printf '%b' turns back into that byte; 0x83, for example, becomes "\0203".
QString escaped(const std::string& arg) {
  QString out;
  for (unsigned char c : arg) {
    if (c >= 0x80 || c == '\\' || c == '%') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\0%03o", c);
      out += buf;
    } else {
      // A byte below 0x80 maps to the same single QChar, so it passes through QProcess as it is.
      out += QChar(c);
    }
  }
  return out;
}

// Only the first argument is escaped; the shell rebuilds its bytes and execs the program with
// them, while the remaining ASCII arguments pass through unchanged.
Run runRaw(const ProgramHome& home, const std::string& firstArg, const QStringList& rest) {
  return runProgram(home, QStringList{escaped(firstArg)} + rest, 60000, "yes", rawFirstArgument());
}

// Callers may add keys, as DNC_Send, before writing the settings.
std::map<std::string, std::string> asciiSendKeys(const QString& port) {
  return {{"Port", port.toStdString()}, {"Speed", "5"}, {"Code", "2"}, {"Signal", "0"},
          {"StartChar", "1"}, {"EndChar", "0"}, {"CRLF_Type", "0"}};
}

}  // namespace

class ShiftJisNamesTest : public QObject {
  Q_OBJECT

 private slots:
  // Each case writes its file into the raw-named folder and sends it with set 11. The NC must get
  // "$", the expected name bytes, LF and then the first program line. The log must show the same
  // name bytes and the full path.
  void anOspSendGivesTheNcTheNamesOwnBytesWhateverItsFolder() {
    const struct {
      std::string name;
      QByteArray sent;
    } cases[] = {{"ソ表.nc", "\x83\x5C\x95\x5C.MIN"},   // UTF-8, converted
                 {"\xED\x40.nc", "\xED\x40.MIN"},         // 纊 by its NEC-selected IBM code
                 {"\x87\x90\xFA\x4A.nc", "\x87\x90\xFA\x4A.MIN"}};
    for (const auto& c : cases) {
      ProgramHome home;
      RawFolder folder(home, kSoft);
      const std::string file = folder.write(c.name, "O1\r\nM30\r\n");
      NcSim nc(home.path());
      QVERIFY(nc.start({"wait-open", "sleep:300", "sendhex:11", "wait-close"}));
      home.writeSettings({{"Send11", asciiSendKeys(nc.port())}});
      Run r = runRaw(home, "S=" + file, {"N=11", "END"});
      QVERIFY2(r.finished, "the program did not end by itself");
      QCOMPARE(r.exitCode, 0);
      QVERIFY2(r.prompts.isEmpty(), qPrintable(r.prompts));
      QVERIFY(nc.waitFinished());
      const QByteArray got = nc.received();
      QVERIFY2(got.startsWith("$" + c.sent + "\nO1\n"), got.toHex(' ').constData());
      const QByteArray log = home.log("_S.log");
      QVERIFY2(log.contains(cp("  NC機にﾌｧｲﾙ名送信 ﾌｧｲﾙ名=") + c.sent + "\n"), log.constData());
      // The folder's raw bytes joined with what cp932::pathBytes gives for the name.
      const QByteArray named = bytes(folder.path()) + "/" + bytes(cp932::pathBytes(c.name));
      QVERIFY2(log.contains(cp("  送信ﾌｧｲﾙ名は") + named + "\n"), log.constData());
    }
  }

  // Four runs: a plain send and a DNC send, which logs to "_D.log", each for a Shift-JIS name and
  // for a name whose byte 0xE9 is followed by ".", which is not valid UTF-8. Each log must hold
  // the exact path and no "?".
  void theSendAndDncLogsNameTheFileByItsBytes() {
    for (const bool dnc : {false, true}) {
      for (const std::string& name : {kTest + ".nc", std::string("caf\xE9.nc")}) {
        ProgramHome home;
        RawFolder folder(home, kSoft);
        const std::string file = folder.write(name, "O1\r\nM30\r\n");
        NcSim nc(home.path());
        QVERIFY(nc.start({"wait-open", "sleep:300", "sendhex:11", "wait-close"}));
        auto keys = asciiSendKeys(nc.port());
        if (dnc) keys["DNC_Send"] = "1";
        home.writeSettings({{"Send1", keys}});
        Run r = runRaw(home, "S=" + file, {"N=1", "END"});
        QVERIFY2(r.finished, "the program did not end by itself");
        QCOMPARE(r.exitCode, 0);
        const QByteArray log = home.log(dnc ? "_D.log" : "_S.log");
        QVERIFY2(log.contains(cp("  送信ﾌｧｲﾙ名は") + bytes(file) + "\n"), log.constData());
        QVERIFY(!log.contains('?'));
      }
    }
  }

  // The first block receives into a named file. The second gives a folder ending in "/" with set
  // 11, so the stored name comes from the stream's "$O1234.MIN%" header.
  void theReceiveLogNamesTheTargetAndTheOspFolderByTheirBytes() {
    {
      ProgramHome home;
      RawFolder folder(home, kSoft);
      const std::string target = folder.path() + "/" + kTest + ".nc";
      writeBytes(home.file("stream.bin"), iso("%\nO1\nG1\n%\n"));
      NcSim nc(home.path());
      QVERIFY(nc.start({"wait-open", "sleep:300", "stream:" + home.file("stream.bin"), "wait-close"}));
      home.writeSettings({{"Read1", receiveKeys(nc.port(), "3")}});
      Run r = runRaw(home, "R=" + target, {"N=1", "END"});
      QVERIFY2(r.finished, "the program did not end by itself");
      // The target is read through its raw path: it holds the lines with CR LF and without the "%"
      // lines.
      std::ifstream in(target, std::ios::binary);
      const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      QCOMPARE(QByteArray::fromStdString(stored), QByteArray("O1\r\nG1\r\n"));
      const QByteArray log = home.log("_R.log");
      QVERIFY2(log.contains(cp("  受信ﾌｧｲﾙ名は") + bytes(target) + "\n"), log.constData());
    }
    {
      ProgramHome home;
      RawFolder folder(home, kSoft);
      writeBytes(home.file("stream.bin"), iso("$O1234.MIN%\nO1234\nG1\n%\n"));
      NcSim nc(home.path());
      QVERIFY(nc.start({"wait-open", "sleep:300", "stream:" + home.file("stream.bin"), "wait-close"}));
      home.writeSettings({{"Read11", receiveKeys(nc.port(), "3")}});
      Run r = runRaw(home, "R=" + folder.path() + "/", {"N=11", "END"});
      QVERIFY2(r.finished, "the program did not end by itself");
      QVERIFY(std::filesystem::is_regular_file(folder.path() + "/O1234.MIN"));
      const QByteArray log = home.log("_R.log");
      QVERIFY2(log.contains(cp("  受信ﾌｧｲﾙ保存先は") + bytes(folder.path()) + "\n"), log.constData());
    }
  }
};

QTEST_MAIN(ShiftJisNamesTest)
#include "shift_jis_names_test.moc"
