// The printout's header dates on a system whose date format is not the Japanese one.
#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "editor/qt/print_form.h"

class PrintDateTest : public QObject {
  Q_OBJECT

 private slots:
  void theHeaderDateAndTimeFollowTheSystemsFormat() {
    QCOMPARE(QLocale::system().name(), QString("de_DE"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("date.pdf");
    TPrintForm form;
    form.RichEdit1 = "G01X1\r\n";
    TPrintOptions options;
    options.PrintFullPath = true;
    options.PrintFileName = false;
    auto printer = TPrintForm::makePrinter({QString(), pdf});
    QFont font("Noto Sans Mono CJK JP");
    font.setPointSize(10);
    const QDateTime before = QDateTime::currentDateTime();
    QCOMPARE(form.PrintPages(*printer, font, options, "/tmp/a.nc", 1, 1), 0);
    const QDateTime after = QDateTime::currentDateTime();
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // German short date and long time, without the zone.
    const QString expected = before.toString("dd.MM.yy HH:mm:ss");
    QVERIFY2(text.contains(expected) || text.contains(after.toString("dd.MM.yy HH:mm:ss")), qPrintable(text));
  }
};

int main(int argc, char** argv) {
  // The system's locale is read from the environment when the application starts.
  qputenv("LC_ALL", "de_DE.UTF-8");
  QApplication app(argc, argv);
  PrintDateTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "print_date_test.moc"
