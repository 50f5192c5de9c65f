// The launcher's window: first start, the sets on the buttons, both layouts and their persistence,
// the start of TesvoV3 (a stand-in here), the folder command, the shortcut, about boxes, home page.
#include <QtTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <QKeySequence>

#include "launcher/qt/launcher_form.h"
#include "support/qt/message_box_icon.h"
#include "support/recording_prompts.h"
#include "support/temp_folder.h"
#include "util/cp932.h"
#include "util/desktop_link.h"
#include "util/program_folder.h"

// All tests share the three folders and the recorder; init() deletes both INI files and clears the
// record, so each test sees only the files it writes and the prompts it causes.
class LauncherWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;      // TESVOV3_HOME: the launcher's INI file and TesvoV3's Setting.ini
  QTemporaryDir work_;      // the launcher's current folder
  QTemporaryDir programs_;  // folders holding stand-ins for TesvoV3
  // Installed by initTestCase; each prompt lands in shown, whose caption and text the tests
  // compare.
  RecordingPrompts prompts_;

  // The launcher's own settings file inside home_; with no file there, a test is a first start.
  std::string ini() const { return home_.filePath("TesMenu.INI").toStdString(); }

  // A stand-in TesvoV3 that writes its argument count, arguments and working folder beside itself.
  std::string standIn(const QString& name, bool executable = true) {
    QString dir = programs_.filePath(name);
    QDir().mkpath(dir);
    std::string program = (dir + "/TesvoV3").toStdString();
    // The script writes received.tmp and then renames it, so the poll for received.txt never finds
    // a half-written file; its lines are the argument count, the first argument and the working
    // folder.
    writeBytes(program,
               "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$(pwd)\" > \"$(dirname \"$0\")/received.tmp\"\n"
               "mv \"$(dirname \"$0\")/received.tmp\" \"$(dirname \"$0\")/received.txt\"\n");
    // 0644 leaves the file unrunnable, as aProgramThatCannotStartIsReported needs.
    chmod(program.c_str(), executable ? 0755 : 0644);
    return dir.toStdString();
  }
  // Writes Setting.ini with twelve sections, CRLF line ends and CP932 bytes; only the first
  // `named` sets get a name.
  void sets(int named, const std::string& first = "") {
    std::string text;
    for (int n = 1; n <= 12; ++n) {
      // Example: sets(10, first) gives Setting1 the name first, Setting2 to Setting10 NC2 to NC10,
      // and Setting11 and Setting12 an empty Name; with first empty, Setting1 is NC1.
      std::string name = n > named ? "" : n == 1 && !first.empty() ? first : "NC" + std::to_string(n);
      text += "[Setting" + std::to_string(n) + "]\r\nName=" + name + "\r\n";
    }
    writeBytes(home_.filePath("Setting.ini").toStdString(), cp932::toCp932(text));
  }
  // Shows the window before any check; the unique_ptr destroys it when the test's scope ends.
  static std::unique_ptr<TForm1> open() {
    auto form = std::make_unique<TForm1>();
    form->show();
    return form;
  }
  // n counts from 1, as the sets do, while BitBtn is indexed from 0.
  static QRect geometryOf(TForm1& form, int n) { return form.BitBtn[n - 1]->geometry(); }

 private slots:
  void initTestCase() {
    // From here on the launcher's files are expected in home_, where ini() and sets() write them.
    qputenv("TESVOV3_HOME", home_.path().toUtf8());
    qunsetenv("TESVOV3_PROMPTS");
    setPromptService(&prompts_);
    // The working folder is work_; aClickStartsTesvoV3WithItsSet expects TesvoV3 to run there.
    QDir::setCurrent(work_.path());
  }
  void init() {
    QFile::remove(QString::fromStdString(ini()));
    QFile::remove(home_.filePath("Setting.ini"));
    prompts_.shown.clear();
  }

  // Without TesMenu.INI the window opens at the origin in the horizontal layout with no button
  // enabled or labelled, and nothing is written while it stays open: the INI check runs before the
  // window is destroyed.
  void firstStartWithoutAnIniFile() {
    auto form = open();
    QCOMPARE(form->pos(), QPoint(0, 0));
    QCOMPARE(form->windowTitle(), QString::fromUtf8("TesvoV3(メニューソフト)"));
    QVERIFY(!form->Disp);
    QVERIFY(form->op_s->isChecked());
    QVERIFY(!form->op_v->isChecked());
    QCOMPARE(geometryOf(*form, 11), QRect(380, 0, 75, 75));
    QCOMPARE(geometryOf(*form, 12), QRect(380, 75, 75, 75));
    for (QPushButton* b : form->BitBtn) {
      QVERIFY(!b->isEnabled());
      QCOMPARE(b->text(), QString());
    }
    QVERIFY(!QFile::exists(QString::fromStdString(ini())));
  }

  void tenNamedSetsAndTwoWithoutNames() {
    std::string folder = standIn("ten");
    // Ten named sets, the first holding an ampersand and markup, and two without names.
    sets(10, "R&D <b>1</b>");
    writeBytes(ini(), "[Main]\r\nPath=" + folder + "\r\n");
    auto form = open();
    // The name is text: the "&" is shown, not taken as a shortcut, and no markup is read.
    QCOMPARE(form->BitBtn[0]->text(), QString("R&&D <b>1</b>"));
    QVERIFY(QKeySequence::mnemonic(form->BitBtn[0]->text()).isEmpty());
    QVERIFY(form->BitBtn[0]->isEnabled());
    // The tooltip holds the name HTML-escaped, so the tip shows the same characters as the button.
    QVERIFY(form->BitBtn[0]->toolTip().contains("R&amp;D &lt;b&gt;1&lt;/b&gt;"));
    for (int n = 2; n <= 10; ++n) {
      QCOMPARE(form->BitBtn[n - 1]->text(), QString("NC%1").arg(n));
      QVERIFY(form->BitBtn[n - 1]->isEnabled());
    }
    // A set with an empty Name gets this text with its number and a disabled button.
    QCOMPARE(form->BitBtn[10]->text(), QString::fromUtf8("設定11"));
    QCOMPARE(form->BitBtn[11]->text(), QString::fromUtf8("設定12"));
    QVERIFY(!form->BitBtn[10]->isEnabled());
    QVERIFY(!form->BitBtn[11]->isEnabled());
  }

  // One window switches layouts back and forth and closes at 30, 40; a second window must come
  // back in the vertical layout at that place.
  void bothLayoutsAndTheirPersistence() {
    {
      auto form = open();
      QSize horizontal = form->size();
      form->op_v->trigger();
      QVERIFY(form->Disp);
      QVERIFY(form->op_v->isChecked() && !form->op_s->isChecked());
      // In the vertical layout the buttons are 125 by 50: button 2 lies below button 1, button 6
      // heads the second column, and buttons 11 and 12 share the bottom row at y 255.
      QCOMPARE(geometryOf(*form, 2), QRect(0, 50, 125, 50));
      QCOMPARE(geometryOf(*form, 6), QRect(125, 0, 125, 50));
      QCOMPARE(geometryOf(*form, 11), QRect(0, 255, 125, 50));
      QCOMPARE(geometryOf(*form, 12), QRect(125, 255, 125, 50));
      QVERIFY(form->size().height() > horizontal.height());
      QVERIFY(form->size().width() < horizontal.width());
      // Choosing the ticked layout again keeps it.
      form->op_v->trigger();
      QVERIFY(form->Disp);
      QVERIFY(form->op_v->isChecked());
      QCOMPARE(geometryOf(*form, 12), QRect(125, 255, 125, 50));
      // Back in the horizontal layout, button 12 and the window size return exactly to their
      // earlier values.
      form->op_s->trigger();
      QVERIFY(!form->Disp);
      QCOMPARE(geometryOf(*form, 12), QRect(380, 75, 75, 75));
      QCOMPARE(form->size(), horizontal);
      form->op_s->trigger();
      QVERIFY(!form->Disp && form->op_s->isChecked());
      form->op_v->trigger();
      // move takes x first, so 30 is written as Left and 40 as Top.
      form->move(30, 40);
      form->close();
    }
    std::string text = readBytes(ini());
    // The whole file is compared: [Main], Top before Left, an empty Path because no folder was
    // chosen, and Disp=1 for vertical, all with CRLF.
    QCOMPARE(QString::fromStdString(text), QString("[Main]\r\nTop=40\r\nLeft=30\r\nPath=\r\nDisp=1\r\n"));
    auto again = open();
    QVERIFY(again->Disp);
    QVERIFY(again->op_v->isChecked());
    QCOMPARE(geometryOf(*again, 12), QRect(125, 255, 125, 50));
    QCOMPARE(again->pos(), QPoint(30, 40));
  }

  // Settings that cannot be written (TesMenu.INI is a folder; root writes anywhere else) are reported
  // at the close with the file and the reason; a writable file takes them without a word.
  void settingsThatCannotBeWrittenAreReported() {
    const QString iniPath = QString::fromStdString(ini());
    // A folder at the INI's path makes the write at close fail with EISDIR.
    QVERIFY(QDir().mkpath(iniPath));
    {
      auto form = open();
      form->op_v->trigger();
      form->close();
    }
    // Removed before any check, so a failing check cannot leave the folder behind for later tests;
    // rmdir also fails if anything was put inside.
    QVERIFY(QDir().rmdir(iniPath));
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QCOMPARE(QString::fromStdString(prompts_.shown[0].caption), QString::fromUtf8("エラー"));
    const QString text = QString::fromStdString(prompts_.shown[0].text);
    // The text is the message line, the INI path and the system's reason, each on its own line;
    // QVERIFY2 prints the whole text when it differs.
    QVERIFY2(text.startsWith(QString::fromUtf8("設定ﾌｧｲﾙに書き込めません｡\n") + iniPath + "\n"), qPrintable(text));
    QVERIFY2(text.endsWith(QString::fromLocal8Bit(std::strerror(EISDIR))), qPrintable(text));

    prompts_.shown.clear();
    {
      auto form = open();
      form->op_v->trigger();
      form->close();
    }
    // With the folder gone, the same steps write the file and show no prompt.
    QVERIFY(prompts_.shown.empty());
    QVERIFY(QString::fromStdString(readBytes(ini())).contains("Disp=1\r\n"));
  }

  void aClickStartsTesvoV3WithItsSet() {
    // A folder name with blanks and both kinds of quotes checks that the path reaches the program
    // intact.
    std::string folder = standIn("with blank \"quote\" 'single'");
    sets(12);
    writeBytes(ini(), "[Main]\r\nPath=" + folder + "\r\n");
    auto form = open();
    QVERIFY(form->BitBtn[6]->isEnabled());
    // The seventh button, index 6, passes the single argument /n=7, because sets count from 1.
    QTest::mouseClick(form->BitBtn[6], Qt::LeftButton);
    QString received = QString::fromStdString(folder) + "/received.txt";
    // TesvoV3 runs on its own, so the test polls for up to 20 seconds for the renamed output file.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(received), 20000);
    QStringList lines = QString::fromStdString(readBytes(received.toStdString())).split('\n');
    QCOMPARE(lines.value(0), QString("1"));
    QCOMPARE(lines.value(1), QString("/n=7"));
    // Both sides are resolved to canonical paths, since pwd and the temp path may differ by
    // symlinks.
    QCOMPARE(QFileInfo(lines.value(2)).canonicalFilePath(), QFileInfo(work_.path()).canonicalFilePath());
    QVERIFY(prompts_.shown.empty());
  }

  void aProgramThatCannotStartIsReported() {
    std::string folder = standIn("not executable", false);
    sets(12);
    writeBytes(ini(), "[Main]\r\nPath=" + folder + "\r\n");
    auto form = open();
    // click() rather than a mouse event: the failure must already be reported when the click
    // returns, with the program's full path and the reason on separate lines.
    form->BitBtn[0]->click();
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QCOMPARE(QString::fromStdString(prompts_.shown[0].text),
             QString::fromUtf8("TesvoV3を起動できません｡\n") + QString::fromStdString(folder) +
                 QString::fromUtf8("/TesvoV3\n実行する権限がありません｡"));
  }

  // folderDialogHook answers in place of the dialog; its three answers check a folder without
  // TesvoV3, a good folder with a trailing slash, and a cancel.
  void theFolderCommandTakesOnlyAFolderWithTesvoV3() {
    std::string good = standIn("good");
    std::string empty = programs_.filePath("empty").toStdString();
    QDir().mkpath(QString::fromStdString(empty));
    {
      auto form = open();
      std::string caption, start;
      form->folderDialogHook = [&](const std::string& c, const std::string& s) {
        caption = c;
        start = s;
        return std::optional<std::string>(empty);
      };
      form->Kelvarond1->trigger();
      // With no ExePath yet, the dialog starts at the home folder, and the caption ends with that
      // folder.
      QCOMPARE(QString::fromStdString(start), QDir::homePath());
      QCOMPARE(QString::fromStdString(caption), QString::fromUtf8("TesvoV3が有るﾌｫﾙﾀﾞ ") + QDir::homePath());
      QCOMPARE(prompts_.shown.size(), size_t(1));
      QCOMPARE(QString::fromStdString(prompts_.shown[0].text),
               QString::fromUtf8("選択したﾌｫﾙﾀﾞにTesvoV3が有りません｡\n") + QString::fromStdString(empty));
      // The refused folder leaves ExePath unchanged.
      QCOMPARE(form->ExePath, std::string());

      form->folderDialogHook = [&](const std::string&, const std::string&) { return std::optional<std::string>(good + "/"); };
      sets(12);
      form->Kelvarond1->trigger();
      // The trailing slash is dropped: ExePath equals the folder without it.
      QCOMPARE(form->ExePath, good);
      // The buttons follow at the next start.
      QVERIFY(!form->BitBtn[0]->isEnabled());
      // An empty optional is a cancel, which keeps the folder chosen before.
      form->folderDialogHook = [](const std::string&, const std::string&) { return std::optional<std::string>(); };
      form->Kelvarond1->trigger();
      QCOMPARE(form->ExePath, good);
      form->close();
    }
    auto again = open();
    // The folder comes back from the INI written at close, and the Setting.ini written after the
    // first open now names the buttons.
    QCOMPARE(again->ExePath, good);
    QVERIFY(again->BitBtn[0]->isEnabled());
    QCOMPARE(again->BitBtn[0]->text(), QString("NC1"));
  }

  void shortcutAboutBoxesAndHomePage() {
    // A temporary HOME with XDG_CONFIG_HOME unset keeps the real home out of the way; HOME is
    // restored before any check can return early.
    QTemporaryDir userHome;
    QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", userHome.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    auto form = open();
    form->N2->trigger();
    qputenv("HOME", savedHome);
    QString link = userHome.path() + "/Desktop/TesMenu.desktop";
    QVERIFY(QFile::exists(link));
    QVERIFY(QString::fromStdString(readBytes(link.toStdString())).contains("Name=TesMenu"));

    QStringList about;
    // aboutHook and openUrlHook receive the texts and the URL, so the test reads them directly.
    form->aboutHook = [&](const QString& text) { about << text; };
    form->N8->trigger();
    form->Menu_ver->trigger();
    QCOMPARE(about.size(), 2);
    QVERIFY(about[0].startsWith("TesMenu Ver1."));
    QVERIFY(about[1].startsWith("TesMenu1."));
    // Both texts carry the same version: mid(7) drops the seven letters of TesMenu, so a second
    // text starting TesMenu1.5 requires the first to start TesMenu Ver1.5.
    QCOMPARE(about[0].section('\n', 0, 0), "TesMenu Ver" + about[1].section('\n', 0, 0).mid(7));

    QList<QUrl> opened;
    form->openUrlHook = [&](const QUrl& url) { opened << url; };
    form->Menu_hp->trigger();
    QCOMPARE(opened.size(), 1);
    // Only the scheme is checked, which both http and https pass.
    QVERIFY(opened[0].scheme().startsWith("http"));
  }

  // Started from a folder named in Shift-JIS, TesMenu says why it makes no shortcut. The test program
  // runs this case again from a copy of itself in such a folder.
  void shortcutFromAFolderNamedInShiftJis() {
    // The test runs twice: in the copy, where desktop_link::unnamablePart finds a part of the
    // path, the checks run; elsewhere the test makes the copy and runs it.
    if (!desktop_link::unnamablePart(executablePath()).empty()) {
      QTemporaryDir userHome;
      QByteArray savedHome = qgetenv("HOME");
      qputenv("HOME", userHome.path().toUtf8());
      qunsetenv("XDG_CONFIG_HOME");
      open()->N2->trigger();
      qputenv("HOME", savedHome);
      QVERIFY(!QFile::exists(userHome.path() + "/Desktop/TesMenu.desktop"));
      QCOMPARE(prompts_.shown.size(), size_t(1));
      QCOMPARE(prompts_.shown[0].caption, std::string("エラー"));
      // QVERIFY2 prints the prompt's text when the expected part is missing.
      QVERIFY2(prompts_.shown[0].text.find("/ソフト\n") != std::string::npos, prompts_.shown[0].text.c_str());
      return;
    }
    // The folder name is Shift-JIS bytes, not UTF-8; the copy keeps the test program's file name.
    std::string dir = programs_.path().toStdString() + "/\x83\x5C\x83\x74\x83\x67";
    std::string copy = dir + "/launcher_window_test";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(executablePath(), copy, std::filesystem::copy_options::overwrite_existing);
    // The child runs only this test, because QTest takes a function name as its argument, and the
    // copy's own initTestCase sets up fresh folders.
    pid_t child = fork();
    if (child == 0) {
      const char* testName = "shortcutFromAFolderNamedInShiftJis";
      execl(copy.c_str(), copy.c_str(), testName, static_cast<char*>(nullptr));
      // Reached only if execl fails; exit code 127 then makes the exit-status check fail.
      _exit(127);
    }
    QVERIFY(child > 0);
    int status = 0;
    pid_t waited = waitpid(child, &status, 0);
    // QTemporaryDir cannot remove a name that is no UTF-8.
    std::error_code ec;
    // Removed before the checks, so a failed check still cleans up; the error code keeps a failed
    // removal from throwing.
    std::filesystem::remove_all(dir, ec);
    QCOMPARE(waited, child);
    QVERIFY(WIFEXITED(status));
    // Exit status 0 means every check in the copy passed.
    QCOMPARE(WEXITSTATUS(status), 0);
  }

  // A name wraps within its button; only what still does not fit is elided, and the tip holds it all.
  void longNamesWrapWithinTheirButtons() {
    // Three names of growing length fill sets 1 to 3; sets 4 to 12 are named NC.
    const QString names[] = {QString::fromUtf8("1号機 (FANUC 0i-MF)"), QString::fromUtf8("（テスト用の長めの設定名）"),
                             QString::fromUtf8("2号機 マシニングセンタ 横形 (FANUC 31i-B5) 第二工場 西棟 奥")};
    std::string text;
    for (int n = 1; n <= 12; ++n)
      text += "[Setting" + std::to_string(n) + "]\r\nName=" + (n <= 3 ? names[n - 1].toStdString() : "NC") + "\r\n";
    writeBytes(home_.filePath("Setting.ini").toStdString(), cp932::toCp932(text));
    writeBytes(ini(), "[Main]\r\nPath=" + standIn("wrap") + "\r\n");
    auto form = open();
    // Each name is checked in the horizontal layout, then again after a single switch to the
    // vertical one.
    for (bool vertical : {false, true}) {
      if (vertical) form->op_v->trigger();
      for (int i = 0; i < 3; ++i) {
        NameButton* b = form->BitBtn[static_cast<std::size_t>(i)];
        const QStringList lines = b->shownLines();
        const QFontMetrics fm(b->font());
        const QString context = names[i] + (vertical ? " vertical" : " horizontal");
        // Wrapping is required only when the whole name is wider than the text area.
        if (fm.horizontalAdvance(names[i]) > b->textArea().width()) QVERIFY2(lines.size() >= 2, qPrintable(context));
        // At the font's line spacing the lines must fit the text area's height, and each line its
        // width.
        QVERIFY2(lines.size() * fm.lineSpacing() <= b->textArea().height(), qPrintable(context));
        for (const QString& line : lines)
          QVERIFY2(fm.horizontalAdvance(line) <= b->textArea().width(), qPrintable(context + ": " + line));
        // The text area must be smaller than the button on both axes.
        QVERIFY(b->textArea().width() < b->width() && b->textArea().height() < b->height());
        QVERIFY(b->toolTip().contains(names[i].toHtmlEscaped()));
        const QString shown = lines.join(QString());
        if (i < 2) {
          // Short enough for two lines: every character is shown.
          QCOMPARE(QString(shown).remove(' '), QString(names[i]).remove(' '));
        } else {
          // The third name is cut: the last line ends with the ellipsis U+2026, and what precedes
          // it is the start of the name, blanks aside.
          QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
          QVERIFY(QString(names[i]).remove(' ').startsWith(QString(shown).remove(' ').chopped(1)));
        }
      }
    }
  }

  void theAboutBoxShowsTheProgramIcon() {
    auto form = open();
    QVERIFY(!form->windowIcon().isNull());
    // The window icon must offer a 32 by 32 image.
    QVERIFY(form->windowIcon().availableSizes().contains(QSize(32, 32)));
    QVERIFY(messageBoxShowsIcon(form->N8));
  }
};

// QTEST_MAIN supplies main, which accepts a test function's name on the command line, as the
// re-run in shortcutFromAFolderNamedInShiftJis uses.
QTEST_MAIN(LauncherWindowTest)
#include "launcher_window_test.moc"
