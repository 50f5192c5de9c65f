// The prompt service on real message boxes: which answer each way of leaving a box gives.
#include "util/qt/qt_prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>

class QtPromptsTest : public QObject {
  Q_OBJECT
  QtPromptService service_;

  // Shows the prompt; once its box is up, `leave` ends it. The visible buttons' texts come back in
  // `captions`.
  int showAndLeave(const Prompt& p, const std::function<void(QMessageBox*)>& leave,
                   QStringList* captions = nullptr) {
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      poll.stop();
      if (captions) {
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
          if (b->isVisible()) *captions << b->text();
        captions->sort();
      }
      leave(box);
    });
    poll.start();
    return service_.show(p);
  }

  static Prompt question(const QString& kind) {
    Prompt p = Prompt::box("編集", "無題 への変更を保存しますか？", PromptButtons::YesNo, PromptIcon::Exclamation);
    if (kind == "yes/no, Esc cancels") p.cancelOnEscape();
    else if (kind == "ok") p.buttons = PromptButtons::Ok;
    else if (kind == "yes") p.buttons = PromptButtons::Yes;
    else if (kind == "ok/cancel") p.buttons = PromptButtons::OkCancel;
    else if (kind == "yes/no/cancel") p.buttons = PromptButtons::YesNoCancel;
    return p;
  }

  static void leave(QMessageBox* box, const QString& how) {
    if (how == "Esc") QTest::keyClick(box, Qt::Key_Escape);
    else if (how == "close") box->close();
    else if (how == "reject") box->reject();
    else if (how == "はい") box->button(QMessageBox::Yes)->click();
    else if (how == "いいえ") box->button(QMessageBox::No)->click();
    else if (how == "Enter") QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
  }

 private slots:
  void initTestCase() { qunsetenv("TESVOV3_PROMPTS"); }

  // Esc and the title bar's close answer No on a plain Yes/No question. A question whose No would
  // throw the user's text away takes them as Cancel, with still only はい and いいえ on show.
  void eachWayOutOfABoxGivesItsAnswer_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    for (const char* how : {"Esc", "close", "reject"}) {
      QTest::newRow(qPrintable(QString("yes/no, ") + how)) << "yes/no" << how << int(IDNO);
      QTest::newRow(qPrintable(QString("yes/no, Esc cancels, ") + how)) << "yes/no, Esc cancels" << how << int(IDCANCEL);
    }
    QTest::newRow("yes/no, Esc cancels, はい") << "yes/no, Esc cancels" << "はい" << int(IDYES);
    QTest::newRow("yes/no, Esc cancels, いいえ") << "yes/no, Esc cancels" << "いいえ" << int(IDNO);
    QTest::newRow("yes/no, Enter") << "yes/no" << "Enter" << int(IDYES);
    QTest::newRow("yes/no, Esc cancels, Enter") << "yes/no, Esc cancels" << "Enter" << int(IDYES);
    // The other boxes keep their way out.
    QTest::newRow("ok, Esc") << "ok" << "Esc" << int(IDOK);
    QTest::newRow("yes, Esc") << "yes" << "Esc" << int(IDYES);
    QTest::newRow("ok/cancel, Esc") << "ok/cancel" << "Esc" << int(IDCANCEL);
    QTest::newRow("yes/no/cancel, Esc") << "yes/no/cancel" << "Esc" << int(IDCANCEL);
    QTest::newRow("yes/no/cancel, close") << "yes/no/cancel" << "close" << int(IDCANCEL);
  }
  void eachWayOutOfABoxGivesItsAnswer() {
    QFETCH(QString, kind);
    QFETCH(QString, how);
    QFETCH(int, answer);
    const Prompt p = question(kind);
    QStringList captions;
    QCOMPARE(showAndLeave(p, [&](QMessageBox* box) { leave(box, how); }, &captions), answer);
    if (kind.startsWith("yes/no") && !kind.startsWith("yes/no/cancel"))
      QCOMPARE(captions, QStringList({QString::fromUtf8("いいえ(&N)"), QString::fromUtf8("はい(&Y)")}));
    // The fakes of the window tests answer Esc by this rule.
    if (how == "Esc" || how == "close") QCOMPARE(PromptService::escapeAnswerFor(p), answer);
  }

  // Unattended runs answer every question as before.
  void unattendedAnswersStayAsTheyWere() {
    const Prompt p = question("yes/no, Esc cancels");
    qputenv("TESVOV3_PROMPTS", "no");
    QCOMPARE(service_.show(p), int(IDNO));
    qputenv("TESVOV3_PROMPTS", "yes");
    QCOMPARE(service_.show(p), int(IDYES));
    qunsetenv("TESVOV3_PROMPTS");
  }
};

QTEST_MAIN(QtPromptsTest)
#include "qt_prompts_test.moc"
