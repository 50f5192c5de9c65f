// Printing through the main window into PDF files, read back with pdftotext, and the print-settings
// dialog.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QPrinter>
#include <QProcess>
#include <QtTest>

#include "app/forms.h"
#include "app/main_form.h"
#include "config/main_ini.h"
#include "config/ini_file.h"
#include "config/options.h"
#include "editor/print_layout.h"
#include "editor/qt/nc_editor.h"
#include "editor/qt/print_ctrl_dialog.h"
#include "editor/qt/print_form.h"
#include "support/recording_prompts.h"

namespace {

// The pages of a PDF as text, one entry per page.
QStringList pdfPages(const QString& pdf) {
  QProcess p;
  p.start("pdftotext", {"-layout", pdf, "-"});
  if (!p.waitForFinished(60000)) return {};
  QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split('\f');
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

std::string lines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "N" + std::to_string(i) + "G01X" + std::to_string(i) + "\r\n";
  return text;
}

}  // namespace

class PrintWindowTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> home_;
  RecordingPrompts prompts_;
  int dialogCalls_ = 0;
  bool chooseSelection_ = false;

  std::unique_ptr<TMainForm> makeForm() {
    auto form = std::make_unique<TMainForm>();
    form->show();
    setPromptService(&prompts_);
    prompts_.shown.clear();
    form->printDialogHook = [this](int, bool selectionOffered) {
      ++dialogCalls_;
      TMainForm::PrintChoice c;
      c.selection = chooseSelection_ && selectionOffered;
      c.pdfFile = pdf();
      return std::optional<TMainForm::PrintChoice>(c);
    };
    return form;
  }
  QString pdf() const { return home_->filePath("out.pdf"); }

  // Body rows per page for the form's font on the PDF printer.
  int bodyRows(TMainForm& form) {
    createForms(&form);
    std::unique_ptr<QPrinter> printer = TPrintForm::makePrinter({QString(), pdf()});
    return form.PrintPages(*printer, 0, 0) - headerRows(PrintOptions);
  }

 private slots:
  void init() {
    home_ = std::make_unique<QTemporaryDir>();
    qputenv("TESVOV3_HOME", home_->path().toUtf8());
    qunsetenv("TESVOV3_PROMPTS");
    prompts_.answer = IDOK;
    dialogCalls_ = 0;
    chooseSelection_ = false;
  }

  void printsHeadersLineNumbersAndPageNumbers() {
    auto form = makeForm();
    const int body = bodyRows(*form);
    QVERIFY(body > 10);
    const int total = body + 5;   // one full page and five lines on the second
    form->RichEdit1->setTextUtf8(lines(1, total));
    form->SaveDialogFileName = "/data/NC/O1000.NC";
    const QDate dayBefore = QDate::currentDate();
    form->FilePrint->trigger();
    const QDate dayAfter = QDate::currentDate();
    QCOMPARE(dialogCalls_, 1);
    QVERIFY(prompts_.shown.empty());
    const QStringList pages = pdfPages(pdf());
    QCOMPARE(pages.size(), 2);
    for (int i = 0; i < 2; ++i) {
      const QStringList rows = pages[i].split('\n');
      QVERIFY2(rows[0].contains("/data/NC/O1000.NC"), qPrintable(rows[0]));
      // The date of the print in the system's short format, then the time (a print across midnight
      // may give either day).
      auto dated = [&](const QDate& day) {
        const QString text = QLocale::system().toString(day, QLocale::ShortFormat);
        return rows[1].contains(QRegularExpression(QRegularExpression::escape(text) + " \\d+:\\d\\d:\\d\\d"));
      };
      QVERIFY2(dated(dayBefore) || dated(dayAfter), qPrintable(rows[1]));
      QVERIFY(pages[i].contains(QString("- %1 -").arg(i + 1)));
    }
    QVERIFY(pages[0].contains("0001: N1G01X1"));
    QVERIFY(pages[0].contains(QString("%1: N%2G01X%2").arg(body, 4, 10, QChar('0')).arg(body)));
    QVERIFY(!pages[0].contains(QString("N%1G01").arg(body + 1)));
    QVERIFY(pages[1].contains(QString("%1: N%2G01X%2").arg(body + 1, 4, 10, QChar('0')).arg(body + 1)));
    QVERIFY(pages[1].contains(QString("%1: N%2G01X%2").arg(total, 4, 10, QChar('0')).arg(total)));
  }

  void exactlyOnePageLeavesNoEmptyPageAndOptionsOff() {
    auto form = makeForm();   // reads the options from the main INI file
    PrintOptions.PrintFullPath = false;
    PrintOptions.PrintPageNo = false;
    PrintOptions.PrintLineNo = false;
    PrintOptions.PrintFileName = true;
    const int body = bodyRows(*form);
    form->RichEdit1->setTextUtf8(lines(1, body));
    form->SaveDialogFileName = "/data/NC/O2000.NC";
    form->FilePrintClick();
    const QStringList pages = pdfPages(pdf());
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages[0].split('\n')[0].trimmed().startsWith("O2000.NC"));
    QVERIFY(!pages[0].contains("/data/NC"));
    QVERIFY(!pages[0].contains("0001:"));
    QVERIFY(!pages[0].contains("- 1 -"));
  }

  void selectionIsPrintedFromItsOwnTextAndTheClipboardStays() {
    auto form = makeForm();
    chooseSelection_ = true;
    QGuiApplication::clipboard()->setText("KEEP ME");
    form->RichEdit1->setTextUtf8(lines(1, 20));
    form->RichEdit1->setSelection(4, 0, 7, 0);   // lines 5 to 7
    form->FilePrintClick();
    const QStringList pages = pdfPages(pdf());
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages[0].contains("0001: N5G01X5"));
    QVERIFY(pages[0].contains("0003: N7G01X7"));
    QVERIFY(!pages[0].contains("N8G01"));
    QVERIFY(!pages[0].contains("N4G01"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("KEEP ME"));
  }

  void marginsWithoutRoomGiveAMessage() {
    auto form = makeForm();
    PrintOptions.TopMargin = 99;
    PrintOptions.BottomMargin = 99;
    QFont big = form->RichEdit1->font();
    big.setPointSize(400);
    form->RichEdit1->setFont(big);
    form->RichEdit1->setTextUtf8(lines(1, 3));
    form->FilePrintClick();
    QCOMPARE(dialogCalls_, 0);
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QVERIFY(QString::fromStdString(prompts_.shown[0].text).contains(QString::fromUtf8("余白")));
    QVERIFY(!QFile::exists(pdf()));
  }

  void nothingToPrintOrATransferPrintsNothing() {
    auto form = makeForm();
    form->FilePrintClick();   // empty editor
    QCOMPARE(dialogCalls_, 0);
    form->RichEdit1->setTextUtf8("G01\r\n");
    form->TransferLocked = true;
    form->FilePrintClick();
    form->SpeedButton[8]->click();
    QCOMPARE(dialogCalls_, 0);
    QVERIFY(prompts_.shown.empty());
    form->TransferLocked = false;
    form->SpeedButton[8]->click();
    QCOMPARE(dialogCalls_, 1);
  }

  void printerIsChosenByItsExactName() {
    // No installed printer carries this name: the default printer, never one whose name contains it.
    std::unique_ptr<QPrinter> p = TPrintForm::makePrinter({"no such printer", QString()});
    QVERIFY(p->printerName() != "no such printer");
    std::unique_ptr<QPrinter> pdfPrinter = TPrintForm::makePrinter({QString(), pdf()});
    QCOMPARE(pdfPrinter->outputFormat(), QPrinter::PdfFormat);
    QCOMPARE(TPrintForm::targetOf(*pdfPrinter).pdfFile, pdf());
  }

  void settingsDialogEditsTheOptions() {
    auto form = makeForm();
    PrintOptions.PrintFullPath = true;
    PrintOptions.PrintFileName = true;   // both on: possible only through the INI file
    bool checked = false;
    QTimer::singleShot(0, [&] {
      TPrintCtrlDlg* d = PrintCtrlDlg;
      QVERIFY(d && d->isVisible());
      QCOMPARE(d->windowTitle(), QString::fromUtf8("印刷設定"));
      QVERIFY(!d->CkBoxFilePath->isChecked());   // only the file-name box shows ticked
      QVERIFY(d->CkBoxFileName->isChecked());
      QVERIFY(!d->Button1->isEnabled());
      QCOMPARE(d->Edit1->text(), QString("15"));
      d->CkBoxFilePath->click();
      QVERIFY(!d->CkBoxFileName->isChecked());
      QVERIFY(d->Button1->isEnabled());
      d->CkBoxLineNo->click();
      d->Edit2->clear();
      QTest::keyClicks(d->Edit2, "2x5");
      QCOMPARE(d->Edit2->text(), QString("25"));   // only digits pass
      QTest::keyClicks(d->Edit2, "9");
      QCOMPARE(d->Edit2->text(), QString("25"));   // two digits at most
      d->Edit4->clear();
      QTest::keyClick(d->Edit4, Qt::Key_Return);   // Enter in an empty field is dropped
      QVERIFY(d->isVisible());
      d->Button1->click();
      checked = true;
    });
    form->PrintSetting->trigger();
    QVERIFY(checked);
    QVERIFY(PrintOptions.PrintFullPath);
    QVERIFY(!PrintOptions.PrintFileName);
    QVERIFY(!PrintOptions.PrintLineNo);
    QCOMPARE(PrintOptions.TopMargin, 25);
    QCOMPARE(PrintOptions.RightMargin, 0);
    QCOMPARE(PrintOptions.LeftMargin, 15);
    config::IniFile ini(IniPath);
    QVERIFY(ini.valueExists("PrintSetPos", "Left"));
    QVERIFY(ini.valueExists("PrintSetPos", "Top"));

    // 戻る keeps the options as they were.
    QTimer::singleShot(0, [&] {
      PrintCtrlDlg->CkBoxPageNum->click();
      PrintCtrlDlg->Button2->click();
    });
    form->PrintSettingClick();
    QVERIFY(PrintOptions.PrintPageNo);
  }

  // Each margin field shows its largest value whole, not its last digit behind a cut one, also in
  // the face a Japanese desktop gives the dialogs, whose blanks are narrow.
  void theMarginFieldsShowTheirValuesWhole() {
    const QFont saved = QApplication::font();
    QApplication::setFont(QFont("Noto Sans CJK JP", 9));
    TPrintCtrlDlg d;
    QApplication::setFont(saved);
    d.show();
    for (QLineEdit* e : {d.Edit1, d.Edit2, d.Edit3, d.Edit4}) {
      const QFontMetrics fm(e->font());
      // The frame and padding around the text, as the field reports them for its own size.
      const int chrome = e->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
      for (const char* value : {"15", "10", "99", "88", "00"}) {
        e->setText(value);
        QVERIFY2(e->width() - chrome >= fm.horizontalAdvance(QString(value)) + 1,
                 qPrintable(QString("%1 %2: %3 wide").arg(e->objectName(), value).arg(e->width())));
      }
      // The caption's name and unit stand beside the field, not under it.
      for (QLabel* l : d.findChildren<QLabel*>())
        QVERIFY2(!l->geometry().intersects(e->geometry()), qPrintable(e->objectName() + " " + l->text()));
      QVERIFY(e->geometry().right() < d.width());
    }
    QVERIFY(d.Edit1->geometry().right() < d.Edit2->geometry().left());
    d.Button2->click();
  }
};

QTEST_MAIN(PrintWindowTest)
#include "print_window_test.moc"
