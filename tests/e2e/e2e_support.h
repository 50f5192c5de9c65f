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

  // Writes Setting.ini with the given keys per section (UTF-8 in, CP932 on disk).
  void writeSettings(const std::map<std::string, std::map<std::string, std::string>>& sections) {
    std::string text;
    for (const auto& [section, keys] : sections) {
      text += "[" + section + "]\r\n";
      for (const auto& [key, value] : keys) text += key + "=" + value + "\r\n";
    }
    writeBytes(file("Setting.ini"), QByteArray::fromStdString(cp932::toCp932(text)));
  }

  QByteArray log(const char* suffix) const { return readAll(file(QString("TesvoV3") + suffix)); }

 private:
  QTemporaryDir dir_;
};

// One run of the program.
struct Run {
  int exitCode = -1;
  bool finished = false;
  QString prompts;   // the "prompt: ..." lines the unattended run printed
};

inline Run runProgram(const ProgramHome& home, const QStringList& args, int timeoutMs = 60000,
                      const QString& answer = "yes") {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TESVOV3_HOME", home.path());
  env.insert("TESVOV3_PROMPTS", answer);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(home.path());
  p.start(appPath(), args);
  Run r;
  if (!p.waitForStarted(10000)) return r;
  r.finished = p.waitForFinished(timeoutMs);
  if (!r.finished) {
    p.kill();
    p.waitForFinished(2000);
  }
  r.exitCode = p.exitCode();
  for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split('\n'))
    if (line.startsWith("prompt: ")) r.prompts += line + "\n";
  return r;
}

}  // namespace e2e
