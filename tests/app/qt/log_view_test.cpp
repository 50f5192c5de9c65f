// The log viewer: a missing log, a log shown in place of the editor with the window locked, and the
// way back.
#include <QtTest>

#include <fstream>

#include "app/main_form.h"
#include "support/recording_prompts.h"
#include "util/prompts.h"


// Each test builds its window on the stack. The log file is written into the temporary home that
// initTestCase makes the program's home.
class LogViewTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  RecordingPrompts prompts_;

 private slots:
  void initTestCase() {
    qputenv("TESVOV3_HOME", home_.path().toUtf8());
    qunsetenv("TESVOV3_PROMPTS");
  }

  // With no log file, Menu_sendClick(2) raises one dialog, does not enter the log view, and leaves
  // the editor panel and SpeedButton 10 as they were.
  void aMissingLogIsReportedAndTheEditorComesBack() {
    TMainForm form;
    form.show();
    setPromptService(&prompts_);
    form.Menu_sendClick(2);
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QCOMPARE(QString::fromStdString(prompts_.shown[0].text), QString::fromUtf8("受信ﾛｸﾞﾌｧｲﾙが見つかりません｡"));
    QVERIFY(!form.Transfer.LogView);
    QCOMPARE(form.ClientArea->currentWidget(), form.Panel3);
    QVERIFY(form.SpeedButton[10]->isEnabled());
  }

  // Menu_sendClick(1) shows the log in RichEdit2 and disables SpeedButton 10 while Menu_log stays
  // usable. Menu_sendClick(4) returns to Panel3 and enables the button again.
  void aLogIsShownWithTheWindowLockedForTheViewOnly() {
    std::ofstream(home_.filePath("TesvoV3_S.log").toStdString(), std::ios::binary)
        << "2026/12/14 9:05:07  \x91\x97\x90\x4D\n";
    TMainForm form;
    form.show();
    form.Menu_sendClick(1);
    QVERIFY(form.Transfer.LogView);
    QCOMPARE(form.ClientArea->currentWidget(), form.RichEdit2);
    QVERIFY(form.RichEdit2->toPlainText().contains(QString::fromUtf8("送信")));
    QVERIFY(!form.SpeedButton[10]->isEnabled());
    QVERIFY(form.Menu_log->isEnabled());
    QVERIFY(!form.SpeedButton[13]->isEnabled());
    QVERIFY(form.StatusBar2->isHidden());
    form.Menu_sendClick(4);
    QVERIFY(!form.Transfer.LogView);
    QCOMPARE(form.ClientArea->currentWidget(), form.Panel3);
    QVERIFY(form.SpeedButton[10]->isEnabled());
  }
};

QTEST_MAIN(LogViewTest)
#include "log_view_test.moc"
