#pragma once
// End-to-end runs: the real TesvoV3 program, started with a command line, against the simulated NC
// on a pseudo-terminal. Each test gets its own program folder (TESVOV3_HOME) with a Setting.ini
// whose port is the simulated NC's.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <map>
#include <string>

#include "util/cp932.h"

namespace e2e {

inline QString toolsDir() { return qEnvironmentVariable("TESVO_TOOLS_DIR"); }
inline QString appPath() { return qEnvironmentVariable("TESVO_APP"); }

inline QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// The simulated NC: started with its steps, it tells the port to open and records what it receives.
class NcSim {
 public:
  explicit NcSim(const QString& folder) : record_(folder + "/received.bin") {}
  ~NcSim() {
    if (proc_.state() != QProcess::NotRunning) {
      proc_.kill();
      proc_.waitForFinished(2000);
    }
  }

  bool start(const QStringList& steps, int timeoutMs = 20000) {
    QStringList args{"--record", record_, "--timeout", QString::number(timeoutMs)};
    args += steps;
    proc_.start(toolsDir() + "/nc_sim", args);
    if (!proc_.waitForStarted(5000)) return false;
    while (!proc_.canReadLine())
      if (!proc_.waitForReadyRead(5000)) return false;
    port_ = QString::fromUtf8(proc_.readLine()).trimmed();
    return !port_.isEmpty();
  }
  bool waitFinished(int ms = 30000) { return proc_.waitForFinished(ms); }
  int exitCode() const { return proc_.exitCode(); }
  QString port() const { return port_; }
  QByteArray received() const { return readAll(record_); }
  QString errors() { return QString::fromUtf8(proc_.readAllStandardError()); }

 private:
  QProcess proc_;
  QString record_;
  QString port_;
};

// The program's folder with its INI files.
class ProgramHome {
 public:
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }

  // Writes Setting.ini with the given keys per section (UTF-8 in, CP932 on disk; with utf8Mark the
  // file is UTF-8 behind its byte-order mark).
  void writeSettings(const std::map<std::string, std::map<std::string, std::string>>& sections,
                     bool utf8Mark = false) {
    std::string text;
    for (const auto& [section, keys] : sections) {
      text += "[" + section + "]\r\n";
      for (const auto& [key, value] : keys) text += key + "=" + value + "\r\n";
    }
    writeBytes(file("Setting.ini"), QByteArray::fromStdString(utf8Mark ? "\xEF\xBB\xBF" + text : cp932::toCp932(text)));
  }

  QByteArray log(const char* suffix) const { return readAll(file(QString("TesvoV3") + suffix)); }

 private:
  QTemporaryDir dir_;
};

// The keys of a receive set on the simulated NC's port. "Signal" 1: a pseudo-terminal has no CD line
// to signal the start with.
inline std::map<std::string, std::string> receiveKeys(const QString& port, const char* code = "0") {
  return {{"Port", port.toStdString()}, {"Speed", "5"}, {"Code", code}, {"Signal", "1"}};
}

// One run of the program.
struct Run {
  int exitCode = -1;
  QProcess::ExitStatus exitStatus = QProcess::CrashExit;   // a killed program's
  bool finished = false;
  QString prompts;   // the "prompt: ..." lines the unattended run printed
};

// The program running unattended in its own folder, offscreen.
class RunningProgram {
 public:
  // wrapper: a command that starts the program (its path and arguments follow the wrapper's own).
  RunningProgram(const ProgramHome& home, const QStringList& args, const QString& answer = "yes",
                 const QStringList& wrapper = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TESVOV3_HOME", home.path());
    env.insert("TESVOV3_PROMPTS", answer);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p_.setProcessEnvironment(env);
    p_.setWorkingDirectory(home.path());
    if (wrapper.isEmpty()) p_.start(appPath(), args);
    else p_.start(wrapper[0], wrapper.mid(1) + QStringList{appPath()} + args);
    p_.waitForStarted(10000);
  }
  ~RunningProgram() { stop(); }

  // Waits for the program to end by itself; false when it is still running after timeoutMs.
  bool waitFinished(int timeoutMs) { return p_.state() == QProcess::NotRunning || p_.waitForFinished(timeoutMs); }
  // Ends a program that stays open (after a transfer that did not end normally).
  void stop() {
    if (p_.state() != QProcess::NotRunning) {
      p_.kill();
      p_.waitForFinished(2000);
    }
  }
  Run result() {
    Run r;
    r.finished = p_.exitStatus() == QProcess::NormalExit && p_.state() == QProcess::NotRunning;
    r.exitCode = p_.exitCode();
    r.exitStatus = p_.exitStatus();
    for (const QString& line : QString::fromUtf8(p_.readAllStandardError()).split('\n'))
      if (line.startsWith("prompt: ")) r.prompts += line + "\n";
    return r;
  }

 private:
  QProcess p_;
};

inline Run runProgram(const ProgramHome& home, const QStringList& args, int timeoutMs = 60000,
                      const QString& answer = "yes", const QStringList& wrapper = {}) {
  RunningProgram p(home, args, answer, wrapper);
  bool ended = p.waitFinished(timeoutMs);
  p.stop();
  Run r = p.result();
  r.finished = ended;
  return r;
}

// ISO code: even parity in bit 7.
inline QByteArray iso(const QByteArray& ascii) {
  QByteArray out = ascii;
  for (char& c : out) {
    unsigned char b = static_cast<unsigned char>(c) & 0x7F;
    int bits = 0;
    for (unsigned char v = b; v; v >>= 1) bits += v & 1;
    c = static_cast<char>(bits % 2 ? b | 0x80 : b);
  }
  return out;
}

// EIA code by its table (upper-case letters, digits and the NC signs).
inline QByteArray eia(const QByteArray& ascii) {
  static const std::map<char, unsigned char> table = {
      {'0', 0x20}, {'1', 0x01}, {'2', 0x02}, {'3', 0x13}, {'4', 0x04}, {'5', 0x15}, {'6', 0x16}, {'7', 0x07},
      {'8', 0x08}, {'9', 0x19}, {'A', 0x61}, {'B', 0x62}, {'C', 0x73}, {'D', 0x64}, {'E', 0x75}, {'F', 0x76},
      {'G', 0x67}, {'H', 0x68}, {'I', 0x79}, {'J', 0x51}, {'K', 0x52}, {'L', 0x43}, {'M', 0x54}, {'N', 0x45},
      {'O', 0x46}, {'P', 0x57}, {'Q', 0x58}, {'R', 0x49}, {'S', 0x32}, {'T', 0x23}, {'U', 0x34}, {'V', 0x25},
      {'W', 0x26}, {'X', 0x37}, {'Y', 0x38}, {'Z', 0x29}, {'%', 0x0B}, {'(', 0x1A}, {')', 0x4A}, {'+', 0x70},
      {'-', 0x40}, {'/', 0x31}, {'.', 0x6B}, {'&', 0x0E}, {',', 0x3B}, {'\n', 0x80}, {' ', 0x10}};
  QByteArray out;
  for (char c : ascii) out += static_cast<char>(table.at(c));
  return out;
}

// A program of n lines; what goes out with the start code "%", LF line ends and the end "LF %".
struct LongProgram {
  QByteArray file;
  QByteArray sentAscii;
  explicit LongProgram(int lines) {
    file = "O1234\r\n";
    sentAscii = "\n%O1234\n";
    for (int i = 1; i < lines; ++i) {
      QByteArray line = "N" + QByteArray::number(i) + "G01X" + QByteArray::number(i % 997) + ".Y-" +
                        QByteArray::number(i % 313) + ".5F1200";
      file += line + "\r\n";
      sentAscii += line + "\n";
    }
    file += "M30\r\n";
    sentAscii += "M30\n\n%";
  }
};

// A program O1000 of n numbered blocks as the NC sends it (from its start "%", LF line ends) and as
// a receive stores it (a blank before each word, CR LF); the caller adds the end.
struct ReceivedProgram {
  QByteArray sent = "%\nO1000\n";
  QByteArray stored = "O1000\r\n";
  explicit ReceivedProgram(int blocks) {
    for (int i = 1; i <= blocks; ++i) {
      QByteArray n = QByteArray::number(i).rightJustified(5, '0');
      sent += "N" + n + "G01X551.Y563.F100.\n";
      stored += "N" + n + " G01 X551. Y563. F100.\r\n";
    }
  }
};

}  // namespace e2e
