// The date stamp and the printout's date in the languages of the system: only characters that the
// tape codes carry (the stamp is an NC comment), in the locale's order and with its plain separators.
// The system's locale is read once at start, so each language runs in a child process of its own.
#include <QApplication>
#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "app/main_form.h"
#include "editor/qt/locale_date_text.h"
#include "editor/qt/nc_editor.h"

namespace {
const char* const kChildLocale = "DATE_STAMP_TEST_LOCALE";

// In the child: the texts of a fixed moment, then the comment that the menu command inserts now with
// the day's text read before and after it (a run across midnight gives two days).
int runChild() {
  QTemporaryDir home;
  qputenv("TESVOV3_HOME", home.path().toUtf8());
  TMainForm form;
  form.show();
  form.RichEdit1->setTextUtf8("");
  const QString dayBefore = localeDateText(QDate::currentDate());
  form.EditDateTime->trigger();
  const QString dayAfter = localeDateText(QDate::currentDate());
  QTextStream out(stdout);
  out << localeDateText(QDate(2026, 12, 15)) << '\n'
      << localeTimeText(QTime(4, 55, 37)) << '\n'
      << localeTimeText(QTime(16, 5, 7)) << '\n'
      << QString::fromStdString(form.RichEdit1->textUtf8()) << '\n'
      << dayBefore << '\n'
      << dayAfter << '\n';
  return 0;
}
}  // namespace

class DateStampLocaleTest : public QObject {
  Q_OBJECT

 private slots:
  void theStampHoldsOnlyTapeCharacters_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("morning");
    QTest::addColumn<QString>("afternoon");
    QTest::newRow("ja") << "ja_JP.UTF-8" << "2026/12/15" << "4:55:37" << "16:05:07";
    QTest::newRow("C") << "C" << "15 Dec 2026" << "04:55:37" << "16:05:07";
    QTest::newRow("en") << "en_US.UTF-8" << "12/15/26" << "4:55:37 AM" << "4:05:07 PM";
    QTest::newRow("de") << "de_DE.UTF-8" << "15.12.26" << "04:55:37" << "16:05:07";
    QTest::newRow("ko") << "ko_KR.UTF-8" << "26. 12. 15." << "AM 4:55:37" << "PM 4:05:07";
  }

  void theStampHoldsOnlyTapeCharacters() {
    QFETCH(QString, locale);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", locale);
    env.insert("LANG", locale);
    env.insert(kChildLocale, locale);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
    QVERIFY2(lines.size() >= 6, qPrintable(lines.join('|')));
    QTEST(lines[0], "date");
    QTEST(lines[1], "morning");
    QTEST(lines[2], "afternoon");
    // The inserted comment: the date, a blank, the time, every character printable ASCII.
    const QString stamp = lines[3];
    QVERIFY2(QRegularExpression("^\\( [\\x20-\\x7e]+ [\\x20-\\x7e]+ \\)$").match(stamp).hasMatch(), qPrintable(stamp));
    // The day the stamp was made, in the locale's text that the fixed date above pins.
    QVERIFY2(stamp.startsWith("( " + lines[4] + " ") || stamp.startsWith("( " + lines[5] + " "),
             qPrintable(lines.join('|')));
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsSet(kChildLocale)) {
    QApplication app(argc, argv);
    return runChild();
  }
  QApplication app(argc, argv);
  DateStampLocaleTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "date_stamp_locale_test.moc"
