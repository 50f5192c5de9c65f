/*
 * Builds the DNC dialog, which picks the program that a DNC send starts at and can check that each
 * called sub-program exists in the editor's text. It reaches the editor only through the Host
 * callbacks; line and findDncTarget are called without a null test, so they must be set before a
 * check. While the dialog runs, Ask keeps a pointer to the caller's state, Button1Click writes the
 * chosen start line into it, and accept ends exec. The check scans every line for calls, then
 * looks up each one and ticks the ones found. Adding a file reloads the start programs and clears
 * the check, so the check must be run again.
 */
#include "comm/qt/dnc_form.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "comm/dnc_check.h"
#include "comm/dnc_target.h"
#include "editor/nc_numbers.h"
#include "editor/qt/program_index_combo.h"
#include "util/cp932.h"
#include "util/prompts.h"
#include "util/qt/window_frame.h"
#include "util/window_bounds.h"

TDncForm* DncForm = nullptr;

namespace {
// Reads the string as UTF-8, so CP932 text must be converted first, as Button3Click does for list
// rows.
QString q(const std::string& s) { return QString::fromStdString(s); }
// Lines between two looks at the progress bar in the data check's first pass.
constexpr int kLinesPerProgress = 4096;
}  // namespace

TDncForm::TDncForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName("DncForm");
  setWindowTitle(QString::fromUtf8("ＤＮＣ設定画面"));
  QFont f(QString::fromUtf8("ＭＳ Ｐゴシック"));
  f.setPixelSize(12);
  setFont(f);
  setFixedSize(kWidth, kFullHeight);

  Label1 = new QLabel(QString::fromUtf8("スタートプログラム番号を選択して下さい。"), this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(16, 10, 368, 16);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setGeometry(16, 30, 368, 24);
  // Programs wraps the combo box, and the start lines come from its items rather than from
  // ComboBox1's text.
  Programs = new ProgramIndexCombo(ComboBox1);

  Button1 = new QPushButton(QString::fromUtf8("開始"), this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(16, 72, 100, 28);
  Button2 = new QPushButton(QString::fromUtf8("中止"), this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(132, 72, 100, 28);
  Button3 = new QPushButton(QString::fromUtf8("ﾃﾞｰﾀﾁｪｯｸ"), this);
  Button3->setObjectName("Button3");
  Button3->setGeometry(284, 72, 100, 28);

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName("GroupBox1");
  // The group box sits just above the 20-pixel progress bar: 370 − 20 − 200 = 150, the compact
  // height, so shrinking to compact cuts off exactly the check area.
  GroupBox1->setGeometry(0, kFullHeight - 20 - 200, kWidth, 200);
  Label2 = new QLabel(GroupBox1);
  Label2->setObjectName("Label2");
  Label2->setGeometry(12, 10, 376, 16);
  CheckListBox1 = new QListWidget(GroupBox1);
  CheckListBox1->setObjectName("CheckListBox1");
  CheckListBox1->setGeometry(12, 32, 260, 158);
  CheckListBox1->setFont(ProgramIndexCombo::indexFont());
  CheckListBox1->setUniformItemSizes(true);
  Button4 = new QPushButton(QString::fromUtf8("ﾌｧｲﾙ追加"), GroupBox1);
  Button4->setObjectName("Button4");
  Button4->setGeometry(284, 32, 100, 28);

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  // At y = 350 the bar lies outside the compact 150-pixel window, which is why setFull also hides
  // it.
  ProgressBar1->setGeometry(0, kFullHeight - 20, kWidth, 20);
  ProgressBar1->setTextVisible(false);

  // activated fires only on the user's choice, not on setItems or selectItem, so 開始 is enabled
  // only after the operator picks a program.
  connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  // 中止 rejects, so Ask returns false.
  connect(Button2, &QPushButton::clicked, this, [this] { reject(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  // Starts compact; FormShow makes it compact again on every show.
  setFull(false);
}

// Freed with its main window; a later window makes its own.
TDncForm::~TDncForm() {
  // Clears the global only while it still points here, so destroying an older dialog cannot null a
  // newer one.
  if (DncForm == this) DncForm = nullptr;
}

// Switches between the compact 150-pixel height and the full 370 pixels, and shows the check area
// and progress bar only when full.
void TDncForm::setFull(bool full) {
  setFixedSize(kWidth, full ? kFullHeight : kCompactHeight);
  ProgressBar1->setVisible(full);
  GroupBox1->setVisible(full);
}

int TDncForm::ask(int type, const std::string& text, int buttons) {
  const QPoint at = frameGeometry().topLeft();
  LastAnswer = prompts().show(Prompt::dialog(static_cast<DialogType>(type), text, static_cast<PromptButtons>(buttons))
                                  .at(at.x() + 50, at.y() + 50));
  return LastAnswer;
}

void TDncForm::SetPrograms(const std::vector<ProgramItem>& items) {
  Programs->setItems(items);
  Programs->selectItem(-1);
}

bool TDncForm::Ask(TDncState& dnc) {
  dnc_ = &dnc;
  // With automatic answers the dialog is never shown and true is returned. If the index is empty,
  // StartLine is left as it was.
  if (PromptService::autoAnswer() != AutoAnswer::Off) {
    // Unattended: the first start program, at once.
    if (Programs->count() > 0) dnc.StartLine = Programs->model()->items().front().line;
    return true;
  }
  // Accepted results from both accept paths in Button1Click, including the Yes answer given when
  // no start program is chosen.
  const bool ok = exec() == QDialog::Accepted;
  // Cleared afterwards, so Button1Click writes nothing when it runs outside Ask.
  dnc_ = nullptr;
  return ok;
}

void TDncForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TDncForm::FormShow() {
  setFull(false);
  // 開始 stays off until ComboBox1Change, so each showing needs a fresh choice.
  Button1->setEnabled(false);
  Button3->setEnabled(true);
  Button4->setEnabled(true);
  CheckListBox1->clear();
  Label2->clear();
  // Placed as for the full height, so that the check opens downwards.
  const DialogPlace place = centreOnSavedBounds(kWidth, kFullHeight);
  placeFrameAt(this, {place.left, place.top});
}

void TDncForm::ComboBox1Change() { Button1->setEnabled(true); }

void TDncForm::Button1Click() {
  const std::optional<ProgramItem> item = Programs->currentProgramItem();
  if (!item) {
    const int answer = ask(static_cast<int>(DialogType::Warning),
                           "ｽﾀｰﾄﾌﾟﾛｸﾞﾗﾑ番号が選択されていません｡\nDNC送信を中止しますか「はい(Y)」",
                           static_cast<int>(PromptButtons::YesNo));
    // Only a Yes answer closes the dialog as accepted, and StartLine is left unchanged; any other
    // answer gives the focus back to the combo box.
    if (answer != IDYES) {
      ComboBox1->setFocus();
      return;
    }
    accept();
    return;
  }
  // dnc_ is null when this runs outside Ask, and then nothing is written.
  if (dnc_) dnc_->StartLine = item->line;
  accept();
}

void TDncForm::Button3Click() {
  // Both buttons are disabled while the check runs, because processMessages lets clicks through.
  Button3->setEnabled(false);
  Button4->setEnabled(false);
  setFull(true);
  CheckListBox1->clear();
  // Without a lineCount callback the check runs over zero lines and finds nothing.
  const int lines = host.lineCount ? host.lineCount() : 0;
  ProgressBar1->setRange(0, lines);
  ProgressBar1->setValue(0);
  Label2->setText(QString::fromUtf8("M98,M198,G65を検索中です｡"));
  // Lets the enlarged layout and the new label paint before the scan blocks.
  if (host.processMessages) host.processMessages();

  DncCallList calls;
  // addLine takes 1-based line numbers while host.line is 0-based, hence n − 1.
  for (int n = 1; n <= lines; ++n) {
    calls.addLine(n, host.line(n - 1));
    if (n % kLinesPerProgress == 0) ProgressBar1->setValue(n);
  }
  for (const DncCallItem& c : calls.items()) {
    // Row i of the list matches calls.items()[i], which the second pass relies on when it ticks
    // item(i).
    auto* row = new QListWidgetItem(q(cp932::toUtf8(c.itemText())), CheckListBox1);
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    row->setCheckState(Qt::Unchecked);
  }

  const int count = static_cast<int>(calls.items().size());
  ProgressBar1->setValue(0);
  Label2->setText(QString::fromUtf8("検索されたﾌﾟﾛｸﾞﾗﾑ番号の有無を確認中です｡"));
  if (host.processMessages) host.processMessages();
  // The bar is given a new range, the number of calls, for the second pass.
  ProgressBar1->setRange(0, count);

  int missing = 0;
  try {
    for (int i = 0; i < count; ++i) {
      // Each call is looked up by the line it was found on; a nonzero result counts as found.
      const int target = host.findDncTarget(calls.items()[static_cast<std::size_t>(i)].line,
                                            TDncTargetSearch::kFromCheck);
      if (target != 0) CheckListBox1->item(i)->setCheckState(Qt::Checked);
      else ++missing;
      ProgressBar1->setValue(i + 1);
    }
  } catch (const nc_numbers::UnreadableNumber& e) {
    // The check cannot go on; the buttons stay usable, the list shows how far it came.
    const std::string text = "\"" + e.text + "\" は番号として読めません｡";
    Label2->setText(q(text));
    ProgressBar1->setValue(0);
    Button3->setEnabled(true);
    Button4->setEnabled(true);
    ask(static_cast<int>(DialogType::Error), text, static_cast<int>(PromptButtons::Ok));
    return;
  }
  // When every call is found, the check and add buttons stay disabled.
  if (missing == 0) {
    Label2->setText(QString::fromUtf8("すべて見つかりました｡"));
  } else {
    Label2->setText(QString::number(missing) +
                    QString::fromUtf8("個のﾌﾟﾛｸﾞﾗﾑ番号が見つかりませんでした｡ﾌｧｲﾙを追加して下さい｡"));
    Button3->setEnabled(true);
    Button4->setEnabled(true);
  }
  ProgressBar1->setValue(0);
}

void TDncForm::Button4Click() {
  // Without a file-dialog callback the button does nothing.
  if (!host.chooseFile) return;
  const std::optional<Host::FileChoice> choice = host.chooseFile();
  if (!choice) return;
  const std::string& path = choice->path;
  // A path that is missing or names a folder is refused before appendFile is asked.
  if (!QFileInfo(q(path)).isFile()) {
    ask(static_cast<int>(DialogType::Error), "呼出ﾃﾞｰﾀ\n" + path + "が見つかりません｡",
        static_cast<int>(PromptButtons::Yes));
    return;
  }
  // When appending is declined or fails, nothing else changes and the button stays usable.
  if (!host.appendFile || !host.appendFile(path)) return;
  // The file type is kept only for a file that was read.
  if (host.keepFilterIndex && choice->filterIndex > 0) host.keepFilterIndex(choice->filterIndex);
  // Disabled after one added file until a check finds missing programs again or the dialog is
  // shown again.
  Button4->setEnabled(false);
  // The appended text may hold new programs, so the start list is rebuilt, and the earlier choice
  // and check results are dropped.
  SetPrograms(host.programItems ? host.programItems() : std::vector<ProgramItem>{});
  CheckListBox1->clear();
  Label2->clear();
  // A start program must be chosen again from the rebuilt list.
  Button1->setEnabled(false);
}
