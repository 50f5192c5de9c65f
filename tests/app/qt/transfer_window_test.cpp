// The transfers as the window runs them, on a fake serial line: the abort button, ESC and the close
// box during a send's start wait and during a receive, the finishing timer with its unlock and mail
// notice, the close after a normal end, the step send, the selection dialog, and every path that
// starts no transfer.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

#include "app/main_form.h"
#include "comm/fake_line.h"
#include "comm/qt/dnc_form.h"
#include "comm/qt/read_form.h"
#include "config/comm_setting.h"
#include "config/options.h"
#include "editor/qt/nc_editor.h"
#include "support/file_size_limit.h"
#include "support/recording_prompts.h"
#include "util/cp932.h"
#include "util/prompts.h"
#include "util/utility.h"

namespace {

const std::string kProgram = "O1000\r\nG01X10.\r\nM30\r\n";

void writeFile(const QString& path, const std::string& bytes) {
  std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

QString readText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

bool shown(const RecordingPrompts& p, const std::string& text) {
  for (const Prompt& x : p.shown)
    if (x.text.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

class TransferWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  RecordingPrompts prompts_;
  FakeLine* line_ = nullptr;

  QString mailFile() const { return home_.filePath("mail.txt"); }
  QString logText(const char* suffix) const {
    QFile f(home_.filePath(QString("TesvoV3") + suffix));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromStdString(cp932::toUtf8(f.readAll().toStdString()));
  }

  // A shown window on a fake line, holding the document a.nc, with a set that sends ISO and
  // receives ASCII on the NC's start signal.
  std::unique_ptr<TMainForm> makeForm(bool withDocument = true) {
    auto form = std::make_unique<TMainForm>();
    form->show();
    QTest::qWait(10);
    QTest::keyRelease(form->windowHandle(), Qt::Key_Shift, Qt::NoModifier);   // left by a failed test
    setPromptService(&prompts_);
    prompts_.shown.clear();
    prompts_.answer = IDYES;
    auto line = std::make_unique<FakeLine>();
    line_ = line.get();
    form->useSerialLine(std::move(line));
    // Never the system's own power-off, screen saver or mail.
    Utility.SetPowerOffHandler([] { return false; });
    Utility.SetScreenSaverSwitch([](bool) {});
    Utility.MailSettings().program = home_.filePath("sendmail.sh").toStdString();
    Utility.MailSettings().sleep = [](int) {};
    QFile::remove(mailFile());

    OptionValues = TOptionValues{};
    CurrentSetNo = 1;
    TCommSetting& set = config::currentCommSetting();
    set = TCommSetting{};
    set.SendPort = set.ReadPort = "/dev/fake-nc";
    set.SendSpeed = set.ReadSpeed = 5;
    set.ReadCode = 1;
    form->Transfer = TTransferState{};
    if (withDocument) {
      writeFile(home_.filePath("a.nc"), kProgram);
      form->WMDropFiles({home_.filePath("a.nc")});
    }
    return form;
  }

  // The NC's bytes, once the port has been set up (its set-up drops whatever was waiting).
  void ncSendsLater(TMainForm& f, const std::string& bytes, int ms = 100) {
    QTimer::singleShot(ms, &f, [this, bytes] { line_->queueIncoming(bytes); });
  }

  // Shift held as the window sees it (the platform's keyboard state); false when the platform
  // does not report it.
  static bool holdShift(TMainForm& f) {
    QTest::keyPress(f.windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
  }

  static bool locked(TMainForm& f) {
    return !f.SpeedButton[10]->isEnabled() && !f.SpeedButton[9]->isEnabled() && f.SpeedButton[13]->isEnabled() &&
           f.StatusBar2->isVisible();
  }
  static bool unlocked(TMainForm& f) {
    return f.SpeedButton[10]->isEnabled() && f.SpeedButton[9]->isEnabled() && !f.SpeedButton[13]->isEnabled() &&
           !f.RichEdit1->isReadOnly() && f.StatusBar2->isHidden() && !f.Transfer.Active;
  }

  // The operator's ways of stopping a transfer, delivered while it waits.
  static void stopLater(TMainForm& f, const QString& how, int ms = 100) {
    QTimer::singleShot(ms, &f, [&f, how] {
      if (how == "button") f.SpeedButton[13]->click();
      else if (how == "escape") QTest::keyClick(f.RichEdit1, Qt::Key_Escape);
      else if (how == "F3") QTest::keyClick(f.RichEdit1, Qt::Key_F3);
      else if (how == "close") QVERIFY(!f.close());
    });
  }

 private slots:
  void initTestCase() {
    qputenv("TESVOV3_HOME", home_.path().toUtf8());
    qunsetenv("TESVOV3_PROMPTS");
    writeFile(home_.filePath("sendmail.sh"), "#!/bin/sh\ncat > \"$(dirname \"$0\")/mail.txt\"\n");
    QFile::setPermissions(home_.filePath("sendmail.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  void stoppingTheSendsStartWait_data() {
    QTest::addColumn<QString>("how");
    for (const char* how : {"button", "escape", "F3", "close"}) QTest::newRow(how) << QString(how);
  }
  void stoppingTheSendsStartWait() {
    QFETCH(QString, how);
    auto form = makeForm();
    form->RichEdit1->insertAt("(EDIT)", 0, 0);
    QVERIFY(form->RichEdit1->isModified());
    form->Transfer.CloseAfterTransfer = true;   // as "END" on the command line
    TCommSetting& set = config::currentCommSetting();
    set.MailNotify = "Y";
    set.MailAddress = "op@example.jp";
    set.MailSubject = "NC";

    stopLater(*form, how);
    form->SpeedButton10Click(1);

    QString log = logText("_S.log");
    QVERIFY2(log.contains(QString::fromUtf8("  送信待機中に手動操作にて中止\n")), qPrintable(log));
    QVERIFY2(log.contains(QString::fromUtf8("  送信中止　ｴﾗｰ番号 1033\n")), qPrintable(log));
    QCOMPARE(QByteArray::fromStdString(line_->written()).toHex(), QByteArray("14"));   // the closing DC4
    QVERIFY(!line_->isOpen());
    // Locked until the finishing timer; no index-scan message from the abort button.
    QVERIFY(locked(*form));
    QVERIFY(!shown(prompts_, "ﾌﾟﾛｸﾞﾗﾑ番号検索を中止します｡"));
    QTRY_VERIFY_WITH_TIMEOUT(unlocked(*form), 4000);

    QVERIFY(form->isVisible());                  // an aborted send does not close the program
    QVERIFY(!form->Transfer.CloseAfterTransfer);
    QVERIFY(form->RichEdit1->isModified());      // unsaved edits keep their save question
    QVERIFY(form->Label1->isVisible() && form->Label2->isHidden());
    QVERIFY(!form->SpeedButton[14]->isEnabled());
    QVERIFY(form->ProgressBar == nullptr);
    QString mail = readText(mailFile());
    QVERIFY2(mail.contains("To: op@example.jp"), qPrintable(mail));
    QVERIFY2(mail.contains(QString::fromUtf8("\n送信中断しました｡")), qPrintable(mail));
  }

  void stoppingAReceive_data() {
    QTest::addColumn<QString>("how");
    for (const char* how : {"button", "escape", "close"}) QTest::newRow(how) << QString(how);
  }
  void stoppingAReceive() {
    QFETCH(QString, how);
    auto form = makeForm(false);
    QVERIFY(!form->ProgramIndex.Complete);   // no scan has run: the abort button must not end one
    form->Transfer.CloseAfterTransfer = true;
    const QString target = home_.filePath("r.nc");
    form->fileDialogHook = [&](const FileDialogRequest& r) -> std::optional<FileChoice> {
      if (!r.save) return std::nullopt;
      return FileChoice{target.toStdString(), 0};
    };

    stopLater(*form, how);
    form->SpeedButton9Click();

    QString log = logText("_R.log");
    QVERIFY2(log.contains(QString::fromUtf8("  手動操作にて受信待機中に中止\n")), qPrintable(log));
    QVERIFY2(log.contains(QString::fromUtf8("  受信中止　ｴﾗｰ番号 0\n")), qPrintable(log));
    QCOMPARE(QByteArray::fromStdString(line_->written()).toHex(), QByteArray("14"));
    QVERIFY(!line_->isOpen());
    QVERIFY(!QFile::exists(target));
    QVERIFY(locked(*form));
    QVERIFY(!shown(prompts_, "ﾌﾟﾛｸﾞﾗﾑ番号検索を中止します｡"));
    QTRY_VERIFY_WITH_TIMEOUT(unlocked(*form), 4000);
    QVERIFY(form->isVisible());
    QVERIFY(!form->Transfer.CloseAfterTransfer);
    QCOMPARE(form->Document.DocFileName, std::string("無題"));
    QVERIFY(form->RichEdit1->length() == 0);
    QVERIFY(!QFile::exists(mailFile()));   // no send was prepared
  }

  // A normal end with the close request closes the window as the user would: a cancelled save
  // question keeps it open, and the next transfer still refuses a close.
  void normalEndClosesTheWindowThroughItsSaveQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("shift");
    QTest::newRow("END, no: closes") << int(IDNO) << true << false;
    QTest::newRow("Shift, no: closes") << int(IDNO) << true << true;
    QTest::newRow("END, cancel: stays") << int(IDCANCEL) << false << false;
  }
  void normalEndClosesTheWindowThroughItsSaveQuestion() {
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, shift);
    auto form = makeForm();
    form->RichEdit1->insertAt("(EDIT)", 0, 0);
    if (!shift) form->Transfer.CloseAfterTransfer = true;
    else if (!holdShift(*form)) QSKIP("this platform does not report a held Shift key");
    TCommSetting& set = config::currentCommSetting();
    set.MailNotify = "Y";
    set.MailAddress = "op@example.jp";
    prompts_.answer = answer;
    ncSendsLater(*form, "\x11");

    form->SpeedButton10Click(1);
    QTest::keyRelease(form->windowHandle(), Qt::Key_Shift, Qt::NoModifier);
    QVERIFY2(logText("_S.log").endsWith(QString::fromUtf8("  送信完了\n")), qPrintable(logText("_S.log")));
    QTRY_VERIFY_WITH_TIMEOUT(shown(prompts_, " への変更を保存しますか？"), 2000);
    QCOMPARE(form->isVisible(), !closes);
    QVERIFY(!form->ClosingAfterTransfer);
    QVERIFY(!form->Transfer.CloseAfterTransfer);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mailFile()), 4000);
    QVERIFY(readText(mailFile()).contains(QString::fromUtf8("\n送信無事完了しました｡")));
    if (closes) return;

    QTRY_VERIFY_WITH_TIMEOUT(unlocked(*form), 2000);
    QVERIFY(form->RichEdit1->isModified());
    line_->clearWritten();
    stopLater(*form, "close");
    form->SpeedButton10Click(1);
    QVERIFY(form->isVisible());
    QVERIFY(logText("_S.log").contains(QString::fromUtf8("  送信中止　ｴﾗｰ番号 1033\n")));
  }

  // A file of sub-programs added in the DNC dialog is no edit of the document: edits made before it
  // still get the save question when the window closes, an unedited document still gets none.
  void addingAFileInTheDncDialogKeepsTheModifiedFlag_data() {
    QTest::addColumn<bool>("edited");
    QTest::newRow("edited") << true;
    QTest::newRow("unedited") << false;
  }
  void addingAFileInTheDncDialogKeepsTheModifiedFlag() {
    QFETCH(bool, edited);
    auto form = makeForm(false);
    writeFile(home_.filePath("main.nc"), "O1000\r\nM98 P2000\r\nM30\r\n");
    writeFile(home_.filePath("sub.nc"), "O2000\r\nX1\r\nM99\r\n");
    form->WMDropFiles({home_.filePath("main.nc")});
    if (edited) form->RichEdit1->insertAt("(EDIT)", 1, 0);
    QCOMPARE(form->RichEdit1->isModified(), edited);
    config::currentCommSetting().SendDnc = 1;
    QTRY_VERIFY_WITH_TIMEOUT(form->ProgramIndex.Complete, 2000);
    form->fileDialogHook = [&](const FileDialogRequest&) -> std::optional<FileChoice> {
      return FileChoice{home_.filePath("sub.nc").toStdString(), 1};
    };
    bool added = false;
    QTimer::singleShot(100, form.get(), [&] {
      DncForm->Button3->click();   // the data check misses O2000
      DncForm->Button4->click();
      added = DncForm->ComboBox1->count() == 2;
      DncForm->Button2->click();
    });
    form->SpeedButton10Click(1);
    QVERIFY(added);
    QVERIFY(logText("_D.log").contains(QString::fromUtf8("  送信中止　ｴﾗｰ番号 3002\n")));
    QTRY_VERIFY_WITH_TIMEOUT(unlocked(*form), 4000);
    QCOMPARE(form->RichEdit1->isModified(), edited);
    prompts_.shown.clear();
    prompts_.answer = IDNO;
    QVERIFY(form->close());
    QCOMPARE(shown(prompts_, " への変更を保存しますか？"), edited);
  }

  void shiftOnTheReceiveButtonClosesAfterItsNormalEnd() {
    auto form = makeForm();
    form->fileDialogHook = [&](const FileDialogRequest&) -> std::optional<FileChoice> {
      return FileChoice{home_.filePath("shift.nc").toStdString(), 0};
    };
    ncSendsLater(*form, "%\nO1\n%\n");
    if (!holdShift(*form)) QSKIP("this platform does not report a held Shift key");
    form->SpeedButton9Click();
    QTest::keyRelease(form->windowHandle(), Qt::Key_Shift, Qt::NoModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 2000);
    QVERIFY(prompts_.shown.empty());   // nothing unsaved: no question
    QCOMPARE(readText(home_.filePath("shift.nc")), QString("O1\r\n"));
  }

  // The finishing timer's receive branch: the received file becomes the document.
  void aReceivedFileBecomesTheDocument() {
    auto form = makeForm();
    const QString target = home_.filePath("received.nc");
    form->fileDialogHook = [&](const FileDialogRequest&) -> std::optional<FileChoice> {
      return FileChoice{target.toStdString(), 0};
    };
    ncSendsLater(*form, "%\nO1234\nG00X0\n%\n");

    form->SpeedButton9Click();
    QCOMPARE(readText(target), QString("O1234\r\nG00 X0\r\n"));
    QVERIFY(locked(*form));
    QTRY_VERIFY_WITH_TIMEOUT(unlocked(*form), 4000);
    QCOMPARE(QString::fromStdString(form->RichEdit1->textUtf8()), QString("O1234\r\nG00 X0\r\n"));
    QCOMPARE(form->Document.DocFileName, target.toStdString());
    QCOMPARE(form->SaveDialogFileName, target.toStdString());
    QCOMPARE(form->Document.TitleMode, 1);
    QCOMPARE(form->Document.RecentFiles[0], target.toStdString());
    QVERIFY(!form->RichEdit1->isModified());
    QVERIFY(form->Transfer.ReceivedPending);   // until the next transfer starts
    QVERIFY(form->isVisible());
    QVERIFY(!QFile::exists(mailFile()));
  }

  // A receive onto a full disk keeps the part that fits in whole lines, and every received line
  // stays in the editor as a new document that is not saved: never under the kept file's name, and
  // the finishing timer does not replace it.
  void aReceiveOntoAFullDiskKeepsItsLinesUnsaved() {
    auto form = makeForm();
    const QString target = home_.filePath("full.nc");
    form->fileDialogHook = [&](const FileDialogRequest&) -> std::optional<FileChoice> {
      return FileChoice{target.toStdString(), 0};
    };
    std::string sent = "%\n", stored;
    for (int i = 0; i < 300; ++i) {
      const std::string line = "N" + std::to_string(10000 + i) + " G01 X551. Y563. F100.";
      sent += line + "\n";
      stored += line + "\r\n";
    }
    sent += "%\n";
    const size_t lineBytes = stored.size() / 300;
    ncSendsLater(*form, sent);
    {
      FileSizeLimit limit(lineBytes * 200 + lineBytes / 2);
      form->SpeedButton9Click();
    }
    QCOMPARE(readText(target).toStdString(), stored.substr(0, lineBytes * 200));
    QVERIFY(shown(prompts_, "名前の無い新規文書"));
    QTRY_VERIFY_WITH_TIMEOUT(unlocked(*form), 4000);
    QVERIFY(!form->Transfer.ReceivedPending);
    QCOMPARE(form->RichEdit1->textUtf8(), stored);
    QVERIFY(form->RichEdit1->isModified());
    QCOMPARE(form->Document.DocFileName, std::string("無題"));
    QCOMPARE(form->SaveDialogFileName, std::string("無題"));
    QVERIFY2(form->windowTitle().startsWith(QString::fromUtf8("<編集><変更>無題 - TesvoV3")),
             qPrintable(form->windowTitle()));
    QCOMPARE(form->Document.TitleMode, 4);
    QCOMPARE(form->StatusBar1->panel(4), QString::fromUtf8("<変更>"));

    // It has no file yet: a plain save asks where to put it.
    const QString elsewhere = home_.filePath("elsewhere.nc");
    int dialogs = 0;
    form->fileDialogHook = [&](const FileDialogRequest&) -> std::optional<FileChoice> {
      ++dialogs;
      return FileChoice{elsewhere.toStdString(), 0};
    };
    form->FileSave->trigger();
    QCOMPARE(dialogs, 1);
    QCOMPARE(readText(elsewhere).toStdString(), stored);
    QCOMPARE(readText(target).toStdString(), stored.substr(0, lineBytes * 200));
    QVERIFY(!form->RichEdit1->isModified());
  }

  void stepSendWaitsForTheStepButtonOrSpace_data() {
    QTest::addColumn<bool>("space");
    QTest::newRow("step button") << false;
    QTest::newRow("space key") << true;
  }
  void stepSendWaitsForTheStepButtonOrSpace() {
    QFETCH(bool, space);
    auto form = makeForm();
    OptionValues.StepSend = true;
    ncSendsLater(*form, "\x11", 50);
    size_t beforeStep = 0, afterStep = 0;
    bool stepEnabled = false;
    QTimer::singleShot(300, form.get(), [&] {
      beforeStep = line_->written().size();
      stepEnabled = form->SpeedButton[14]->isEnabled();
      if (space) QTest::keyClick(form->RichEdit1, Qt::Key_Space);
      else form->SpeedButton[14]->click();
    });
    QTimer::singleShot(600, form.get(), [&] {
      afterStep = line_->written().size();
      form->SpeedButton[13]->click();
    });
    form->SpeedButton10Click(1);

    QVERIFY(stepEnabled);
    QCOMPARE(beforeStep, size_t(1 + 6));   // the line feed before the start, then "O1000" LF
    QCOMPARE(afterStep, beforeStep + 8);   // "G01X10." LF, then the next wait
    QVERIFY(logText("_S.log").contains(QString::fromUtf8("ｴﾗｰ番号 1032")));
    QTRY_VERIFY_WITH_TIMEOUT(unlocked(*form), 4000);
    QVERIFY(!form->SpeedButton[14]->isEnabled());
  }

  // The editor is read-only under the selection dialog: a dropped file would rename the document
  // without replacing its text, and a later save would write the old text under the new name.
  void aFileDroppedUnderTheSelectionDialogIsRefused() {
    auto form = makeForm();
    OptionValues.SelectSend = "Y";
    form->SpeedButton10Click(1);
    QVERIFY(ReadForm && ReadForm->isVisible());
    writeFile(home_.filePath("other.nc"), "O2000\r\nM30\r\n");
    form->WMDropFiles({home_.filePath("other.nc")});
    QCOMPARE(form->Document.DocFileName, home_.filePath("a.nc").toStdString());
    QCOMPARE(form->SaveDialogFileName, home_.filePath("a.nc").toStdString());
    QCOMPARE(QString::fromStdString(form->RichEdit1->textUtf8()), QString::fromStdString(kProgram));
    ReadForm->Button6->click();
    QTRY_VERIFY_WITH_TIMEOUT(unlocked(*form), 4000);
    form->WMDropFiles({home_.filePath("other.nc")});
    QCOMPARE(form->Document.DocFileName, home_.filePath("other.nc").toStdString());
  }

  // The abort button under the selection dialog ends no index scan, whose end would unlock the
  // window while the dialog still holds it.
  void theAbortButtonLeavesTheSelectionDialogsLock() {
    auto form = makeForm();
    OptionValues.SelectSend = "Y";
    form->SpeedButton10Click(1);
    form->Timer4->stop();
    form->ProgramIndex.Complete = false;
    form->SpeedButton[13]->click();
    QVERIFY(!shown(prompts_, "ﾌﾟﾛｸﾞﾗﾑ番号検索を中止します｡"));
    QVERIFY(locked(*form));
    ReadForm->Button6->click();
    QTRY_VERIFY_WITH_TIMEOUT(unlocked(*form), 4000);

    // Without a transfer the button ends the scan as before.
    form->SpeedButton[13]->setEnabled(true);
    form->SpeedButton[13]->click();
    QVERIFY(shown(prompts_, "ﾌﾟﾛｸﾞﾗﾑ番号検索を中止します｡"));
    QVERIFY(form->ProgramIndex.Complete);
  }

  // The selection dialog holds the lock; however it closes without a send, the finishing timer
  // unlocks.
  void theSelectionDialogUnlocksHoweverItCloses_data() {
    QTest::addColumn<QString>("how");
    for (const char* how : {"cancel", "close box", "send"}) QTest::newRow(how) << QString(how);
  }
  void theSelectionDialogUnlocksHoweverItCloses() {
    QFETCH(QString, how);
    auto form = makeForm();
    OptionValues.SelectSend = "Y";
    form->SpeedButton10Click(1);
    QVERIFY(ReadForm && ReadForm->isVisible());
    QVERIFY(locked(*form));

    if (how == "cancel") {
      ReadForm->Button6->click();
    } else if (how == "close box") {
      ReadForm->close();
    } else {
      // The send runs inside the click; it must stay locked past the finishing timer's interval.
      bool lockedLater = false;
      QTimer::singleShot(2300, form.get(), [&] {
        lockedLater = locked(*form) && form->Transfer.Active;
        form->SpeedButton[13]->click();
      });
      ReadForm->Button5->click();
      QVERIFY(lockedLater);
      QVERIFY(logText("_S.log").contains(QString::fromUtf8("  ﾌﾟﾛｸﾞﾗﾑ番号選択で送信\n")));
    }
    QVERIFY(!ReadForm->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(unlocked(*form), 4000);
    QVERIFY(!form->TransferLocked);
  }

  // Paths that start no transfer, or end before the line is usable, leave the window unlocked.
  void pathsWithoutATransferLeaveTheWindowUnlocked_data() {
    QTest::addColumn<QString>("path");
    for (const char* p : {"empty editor", "receive dialog cancelled", "OSP folder cancelled", "DNC set",
                          "send port fails", "receive port fails", "receive target unwritable"})
      QTest::newRow(p) << QString(p);
  }
  void pathsWithoutATransferLeaveTheWindowUnlocked() {
    QFETCH(QString, path);
    const bool empty = path == "empty editor";
    auto form = makeForm(!empty);
    form->fileDialogHook = [&](const FileDialogRequest& r) -> std::optional<FileChoice> {
      if (path.endsWith("fails")) return FileChoice{home_.filePath("r.nc").toStdString(), 0};
      if (path.endsWith("unwritable")) return FileChoice{home_.filePath("no-such-folder/r.nc").toStdString(), 0};
      (void)r;
      return std::nullopt;
    };
    form->folderDialogHook = [](const std::string&, const std::string&) { return std::nullopt; };

    if (empty) {
      form->SpeedButton10Click(1);
      QVERIFY(shown(prompts_, "送信ﾃﾞｰﾀが有りません｡"));
    } else if (path == "receive dialog cancelled") {
      form->SpeedButton9Click();
      QCOMPARE(form->SaveDialogFileName, form->Document.DocFileName);
    } else if (path == "OSP folder cancelled") {
      CurrentSetNo = 11;
      form->SpeedButton9Click();
    } else if (path == "DNC set") {
      // The automatic extraction has not finished: the DNC send is refused.
      config::currentCommSetting().SendDnc = 1;
      form->ProgramIndex.Complete = false;
      form->SpeedButton10Click(1);
      QCOMPARE(prompts_.shown.size(), size_t(1));
      QVERIFY(shown(prompts_, "ﾌﾟﾛｸﾞﾗﾑ番号抽出中です｡\n再度､送信ﾎﾞﾀﾝを押して下さい｡"));
    } else if (path == "receive target unwritable") {
      form->SpeedButton9Click();
      QVERIFY(shown(prompts_, "受信ﾌｧｲﾙを保存できません｡"));
      QCOMPARE(line_->calls().open, 0L);
      QTRY_VERIFY_WITH_TIMEOUT(unlocked(*form), 4000);
    } else {
      line_->setOpenFails(true);
      if (path.startsWith("send")) form->SpeedButton10Click(1);
      else form->SpeedButton9Click();
      QVERIFY(!prompts_.shown.empty());   // the port set-up's message
      QVERIFY(locked(*form));
      QTRY_VERIFY_WITH_TIMEOUT(unlocked(*form), 4000);
      QVERIFY(logText(path.startsWith("send") ? "_S.log" : "_R.log").contains(QString::fromUtf8("  通信設定不可で中止\n")));
    }
    QVERIFY(unlocked(*form));
    QVERIFY(!form->TransferLocked);
    QVERIFY(form->isVisible());
  }

  void repeatWhileALogIsShownOnlyCounts() {
    auto form = makeForm();
    writeFile(home_.filePath("TesvoV3_S.log"), "2026/12/14 9:05:07  \x91\x97\x90\x4D\n");
    form->Menu_sendClick(1);
    QVERIFY(form->Transfer.LogView);
    form->SpeedButton10Click(2);
    QCOMPARE(form->StatusBar2->panel(6), QString::fromUtf8("送信:001"));
    QCOMPARE(line_->calls().open, 0L);
    QVERIFY(form->Transfer.LogView);
    QVERIFY(!form->TransferLocked);
    form->Menu_sendClick(4);
    QVERIFY(unlocked(*form));
  }

  // The command line's receive runs from the first idle moment without any dialog; an OSP set's
  // folder takes the temporary file with or without its trailing separator.
  void commandLineReceiveNeedsNoDialog_data() {
    QTest::addColumn<int>("set");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("title");
    const QString osp = home_.filePath("osp");
    QTest::newRow("OSP folder with separator") << 11 << osp + "/" << osp + "/osp_data.tmp" << "<受信>osp_data.tmp";
    QTest::newRow("OSP folder without") << 12 << osp << osp + "/osp_data.tmp" << "<受信>osp_data.tmp";
    QTest::newRow("plain set, file name only") << 1 << home_.filePath("in.nc") << home_.filePath("in.nc") << "<受信>in.nc";
  }
  void commandLineReceiveNeedsNoDialog() {
    QFETCH(int, set);
    QFETCH(QString, request);
    QFETCH(QString, target);
    QFETCH(QString, title);
    QDir().mkpath(home_.filePath("osp"));
    auto form = makeForm();
    QVERIFY(form->IdleDone);
    bool asked = false;
    form->fileDialogHook = [&](const FileDialogRequest&) -> std::optional<FileChoice> {
      asked = true;
      return std::nullopt;
    };
    form->folderDialogHook = [&](const std::string&, const std::string&) -> std::optional<std::string> {
      asked = true;
      return std::nullopt;
    };
    CommSettings[set] = config::currentCommSetting();
    CurrentSetNo = set;
    OptionValues.TitleFileNameOnly = "Y";
    form->Requests.ReceiveRequest = 'Y';
    form->Transfer.TransferFile = request.toStdString();
    form->IdleDone = false;

    QString titleDuring, fileDuring, folderDuring;
    bool lockedDuring = false;
    QTimer::singleShot(100, form.get(), [&] {
      titleDuring = form->windowTitle();
      fileDuring = QString::fromStdString(form->Transfer.TransferFile);
      folderDuring = QString::fromStdString(form->Document.DataFolder);
      lockedDuring = locked(*form);
      form->SpeedButton[13]->click();
    });
    form->AppIdle();

    QVERIFY(!asked);
    QVERIFY(form->IdleDone);
    QCOMPARE(form->Requests.ReceiveRequest, 'N');
    QVERIFY(lockedDuring);
    QCOMPARE(fileDuring, target);
    QVERIFY2(titleDuring.startsWith(title + " - TesvoV3"), qPrintable(titleDuring));
    if (set != 1) QCOMPARE(folderDuring, home_.filePath("osp"));
    QString log = logText("_R.log");
    if (set != 1) {
      QVERIFY(log.contains(QString::fromUtf8("  OSP専用で受信設定開始\n")));
      QVERIFY2(log.contains(QString::fromUtf8("  受信ﾌｧｲﾙ保存先は") + home_.filePath("osp") + "\n"), qPrintable(log));
    } else {
      QVERIFY(log.contains(QString::fromUtf8("  受信ﾌｧｲﾙ名は") + target + "\n"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(unlocked(*form), 4000);
  }

  // Shift on a button asks to close after that transfer only: a transfer that never starts leaves
  // no request behind for the next one.
  void shiftOnAButtonWhoseTransferNeverStartsLeavesNoCloseRequest_data() {
    QTest::addColumn<QString>("path");
    for (const char* p : {"receive dialog cancelled", "selection cancelled", "DNC set"}) QTest::newRow(p) << QString(p);
  }
  void shiftOnAButtonWhoseTransferNeverStartsLeavesNoCloseRequest() {
    QFETCH(QString, path);
    auto form = makeForm();
    form->fileDialogHook = [](const FileDialogRequest&) { return std::nullopt; };
    if (!holdShift(*form)) QSKIP("this platform does not report a held Shift key");
    if (path == "receive dialog cancelled") {
      form->SpeedButton9Click();
    } else if (path == "DNC set") {
      config::currentCommSetting().SendDnc = 1;
      form->ProgramIndex.Complete = false;   // refused while the extraction runs
      form->SpeedButton10Click(1);
    } else {
      OptionValues.SelectSend = "Y";
      form->SpeedButton10Click(1);
      QVERIFY(form->Transfer.CloseAfterTransfer);   // asked for the send that the dialog would start
      ReadForm->Button6->click();
      QTRY_VERIFY_WITH_TIMEOUT(unlocked(*form), 4000);
    }
    QTest::keyRelease(form->windowHandle(), Qt::Key_Shift, Qt::NoModifier);
    QVERIFY(!form->Transfer.CloseAfterTransfer);
    QVERIFY(unlocked(*form));
  }
};

QTEST_MAIN(TransferWindowTest)
#include "transfer_window_test.moc"
