/*
 * Builds one modeless dialog that serves two jobs: choosing which programs a split save writes to
 * separate files, and which programs a selection send transmits. setUp switches the caption,
 * buttons and modality between the two and loads the program list into ProgramCheckModel with
 * every row marked. Both actions turn the unmarked rows into an exclusion list through
 * takeUnmarked. The split save then plans and writes the files and updates the editor through Host
 * callbacks, while the send closes and calls sendData. The split options are read from the
 * settings file on each show and written back by FormClose, which done runs once per showing.
 */
#include "comm/qt/read_form.h"

#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>

#include "config/main_ini.h"
#include "editor/nc_file.h"
#include "editor/text_lines.h"
#include "util/cp932.h"
#include "util/prompts.h"
#include "util/qt/dialog_paths.h"
#include "util/qt/window_frame.h"
#include "util/utility.h"
#include "util/window_bounds.h"

TReadForm* ReadForm = nullptr;

namespace {
// Reads the string as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// The rows and their marks; a model keeps lists of many thousand programs quick to fill and mark.
class ProgramCheckModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  // Every reset leaves all rows unmarked, and setUp marks them all afterwards; taking the vector
  // by value lets callers move it in.
  void reset(std::vector<ProgramEntry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    marks_.assign(entries_.size(), false);
    endResetModel();
  }
  void markAll(bool marked) {
    // An empty model has no valid index range to signal.
    if (entries_.empty()) return;
    marks_.assign(entries_.size(), marked);
    // One dataChanged over the whole range instead of one per row keeps marking many thousand rows
    // quick.
    emit dataChanged(index(0), index(static_cast<int>(entries_.size()) - 1), {Qt::CheckStateRole});
  }
  void mark(int row, bool marked) {
    // Out-of-range rows are ignored, so setMark from outside cannot overrun marks_.
    if (row < 0 || row >= rowCount()) return;
    marks_[static_cast<std::size_t>(row)] = marked;
    emit dataChanged(index(row), index(row), {Qt::CheckStateRole});
  }
  const std::vector<ProgramEntry>& entries() const { return entries_; }
  const std::vector<bool>& marks() const { return marks_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
  }
  QVariant data(const QModelIndex& i, int role) const override {
    if (!i.isValid() || i.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(i.row());
    if (role == Qt::DisplayRole) return q(entries_[row].text);
    if (role == Qt::CheckStateRole) return marks_[row] ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  bool setData(const QModelIndex& i, const QVariant& value, int role) override {
    if (!i.isValid() || role != Qt::CheckStateRole) return false;
    // Any check state other than Checked, including PartiallyChecked, unmarks the row.
    mark(i.row(), value.toInt() == Qt::Checked);
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& i) const override {
    if (!i.isValid()) return Qt::NoItemFlags;
    // Rows can be checked but not edited, and the view also has no edit triggers, so only the
    // check box changes a row.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
  }

 private:
  std::vector<ProgramEntry> entries_;
  std::vector<bool> marks_;
};

TReadForm::TReadForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("ReadForm");
  // Modeless so the dialog can stay up beside the main window; setUp may then make it
  // window-modal.
  setModal(false);
  QFont f;
  f.setFamilies({QString::fromUtf8("ＭＳ Ｐゴシック"), "MS PGothic", "Noto Sans CJK JP"});
  f.setPixelSize(12);
  setFont(f);

  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName("MainMenu1");
  OP1 = MainMenu1->addMenu(QString::fromUtf8("分割保存ｵﾌﾟｼｮﾝ"));
  OP1->setObjectName("OP1");
  op_f = OP1->addAction(QString::fromUtf8("先頭に％付加"));
  op_f->setObjectName("op_f");
  op_b = OP1->addAction(QString::fromUtf8("末尾に％付加"));
  op_b->setObjectName("op_b");
  OP1->addSeparator();
  op_n = OP1->addAction(QString::fromUtf8("保存時連番付加"));
  op_n->setObjectName("op_n");
  // A handler sets its mark from its member, so the mark that the menu has just toggled and a
  // handler called directly end the same.
  for (QAction* a : {op_f, op_b, op_n}) a->setCheckable(true);
  // The menu bar is placed by hand, so the client area starts below its height and the fixed size
  // adds that height.
  const int menuHeight = MainMenu1->sizeHint().height();
  MainMenu1->setGeometry(0, 0, kClientWidth, menuHeight);

  Client = new QWidget(this);
  Client->setObjectName("Client");
  Client->setGeometry(0, menuHeight, kClientWidth, kClientHeight);
  setFixedSize(kClientWidth, menuHeight + kClientHeight);

  model_ = new ProgramCheckModel(this);
  CheckListBox1 = new QListView(Client);
  CheckListBox1->setObjectName("CheckListBox1");
  CheckListBox1->setModel(model_);
  CheckListBox1->setUniformItemSizes(true);
  CheckListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The list fills the top 300 pixels, with the hint, the buttons and the progress bar below it.
  CheckListBox1->setGeometry(0, 0, kClientWidth, 300);
  QFont fixed;
  fixed.setFamilies(
      {QString::fromUtf8("ＭＳ ゴシック"), "MS Gothic", "Noto Sans Mono CJK JP", "Noto Sans CJK JP"});
  fixed.setStyleHint(QFont::Monospace);
  fixed.setFixedPitch(true);
  fixed.setPixelSize(12);
  CheckListBox1->setFont(fixed);

  Label1 = new QLabel(Client);
  Label1->setObjectName("Label1");
  Label1->setGeometry(8, 304, 276, 14);
  QPalette red = Label1->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  Label1->setPalette(red);

  // Buttons are not auto-default, so Enter in the list presses none of them.
  auto button = [this](const char* name, const char* caption, int left, int width) {
    auto* b = new QPushButton(QString::fromUtf8(caption), Client);
    b->setObjectName(name);
    b->setGeometry(left, 322, width, 25);
    b->setAutoDefault(false);
    return b;
  };
  Button1 = button("Button1", "選択保存", 4, 68);
  Button2 = button("Button2", "中止", 76, 68);
  Button3 = button("Button3", "選択解除", 148, 68);
  Button4 = button("Button4", "全選択", 220, 68);
  // Button5 and Button6 take the places of Button1 and Button2, and setUp shows only one pair at a
  // time.
  Button5 = button("Button5", "選択送信", 4, 68);
  Button6 = button("Button6", "中止", 76, 68);

  ProgressBar1 = new QProgressBar(Client);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setGeometry(0, kClientHeight - 20, kClientWidth, 20);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
  connect(op_f, &QAction::triggered, this, [this] { op_fClick(); });
  connect(op_b, &QAction::triggered, this, [this] { op_bClick(); });
  connect(op_n, &QAction::triggered, this, [this] { op_nClick(); });

  // Starts in split-save mode with an empty list, so every widget's visibility is set before the
  // first show.
  SetUpSplitSave({});
}

TReadForm::~TReadForm() {
  // Clears the global only while it still points here.
  if (ReadForm == this) ReadForm = nullptr;
}

const std::vector<ProgramEntry>& TReadForm::entries() const { return model_->entries(); }
// Returns a copy, so later marks do not change what the caller holds.
std::vector<bool> TReadForm::marks() const { return model_->marks(); }
void TReadForm::setMark(int row, bool marked) { model_->mark(row, marked); }

void TReadForm::setUp(const char* caption, const char* hint, bool splitSave,
                      std::vector<ProgramEntry> entries) {
  setWindowTitle(QString::fromUtf8(caption));
  // The split save keeps the main window from input while it is open; the selection send leaves
  // the window's abort button usable. Blocking the owner, not disabling it: a disabled owner would
  // take this dialog down with it.
  if (!isVisible()) setWindowModality(splitSave ? Qt::WindowModal : Qt::NonModal);
  Label1->setText(QString::fromUtf8(hint));
  Button1->setVisible(splitSave);
  Button2->setVisible(splitSave);
  Button5->setVisible(!splitSave);
  Button6->setVisible(!splitSave);
  model_->reset(std::move(entries));
  // Marks every row, so each new list starts fully selected.
  Button4Click();
}

void TReadForm::SetUpSplitSave(std::vector<ProgramEntry> entries) {
  setUp("分割保存", "ﾁｪｯｸを外すとﾌｧｲﾙ作成されません｡", true, std::move(entries));
}

void TReadForm::SetUpSelectionSend(std::vector<ProgramEntry> entries) {
  setUp("選択送信", "ﾁｪｯｸが外れたﾃﾞｰﾀは送信されません", false, std::move(entries));
}

void TReadForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TReadForm::FormShow() {
  // Reset on each show, so the next done runs FormClose once.
  closing_ = false;
  const QSize size = frameSizeOf(this);
  const DialogPlace place = centreOnSavedBounds(size.width(), size.height());
  placeFrameAt(this, {place.left, place.top});

  // Reloaded on every show, and FormClose writes them back, so each showing starts from what the
  // last one left.
  const SubSettings sub = readSubSettings(IniPath);
  DirPath = sub.DirPath;
  AddFirstPercent = sub.AddFirstPercent;
  AddLastPercent = sub.AddLastPercent;
  NumberFiles = sub.NumberFiles;

  for (QPushButton* b : {Button1, Button2, Button3, Button4, Button5, Button6}) b->setEnabled(true);
  ProgressBar1->setValue(0);
  // With an empty list only the two cancel buttons stay usable.
  if (model_->rowCount() == 0)
    for (QPushButton* b : {Button1, Button3, Button4, Button5}) b->setEnabled(false);

  op_f->setChecked(AddFirstPercent);
  op_b->setChecked(AddLastPercent);
  op_n->setChecked(NumberFiles);
}

void TReadForm::done(int r) {
  // close() reaches done through reject, and done can be called again while closing; closing_ runs
  // FormClose once per showing, and the isVisible test skips it for a hidden dialog.
  if (isVisible() && !closing_) {
    closing_ = true;
    FormClose();
  }
  QDialog::done(r);
}

void TReadForm::FormClose() {
  // Saves the dialog's position together with the folder and the three options.
  writeSubSettings(IniPath, x(), y(), SubSettings{DirPath, AddFirstPercent, AddLastPercent, NumberFiles});
  // Re-enables the main window on any close, including Esc and the close box, not only the cancel
  // buttons.
  if (host.enableMainWindow) host.enableMainWindow(true);
  if (host.focusEditor) host.focusEditor();
  if (host.stopIndexTimer) host.stopIndexTimer();
}

void TReadForm::refuse(const std::string& text) {
  LastAnswer =
      prompts().show(Prompt::dialog(DialogType::Error, text, PromptButtons::Yes).at(x() + 50, y() + 50));
}

void TReadForm::Button1Click() {
  const std::string caption = "現ﾃﾞｨﾚｸﾄﾘ ";
  std::optional<std::string> folder;
  if (host.chooseFolder) {
    // The host's chooser, when set, takes the place of the built-in folder dialog; a cancelled
    // choice leaves DirPath unchanged.
    folder = host.chooseFolder(caption + DirPath, DirPath);
  } else {
    folder = chooseFolder(this, q(caption + cp932::pathText(DirPath)), DirPath);
  }
  if (!folder) return;
  // The chosen folder is kept even if the save later fails, so a retry starts there and FormClose
  // saves it.
  DirPath = *folder;

  // Recorded before writing, so that a text with no unsaved edits can be marked unmodified
  // afterwards.
  ModifiedBeforeSplit = host.isModified && host.isModified();
  // Fills SplitExcludedPrograms from the marks; a zero result stops here while the buttons are
  // still enabled.
  if (takeUnmarked(model_->entries(), model_->marks(), SplitExcludedPrograms) == 0) {
    refuse("分割保存するﾃﾞｰﾀが見つかりません｡\n選択して分割保存するか中止してください｡");
    return;
  }

  // Disabled so that no second click or cancel can run while the write yields to events through
  // processEvents.
  Button1->setEnabled(false);
  Button2->setEnabled(false);
  const std::string text = host.text ? host.text() : std::string();
  const BufferLines lines(text);
  // The bar counts lines, matching the line numbers the write callback reports.
  ProgressBar1->setRange(0, lines.lineCount());
  ProgressBar1->setValue(0);

  const std::string document = host.documentFileName ? host.documentFileName() : std::string();
  SplitOptions options;
  options.AddFirstPercent = AddFirstPercent;
  options.AddLastPercent = AddLastPercent;
  options.NumberFiles = NumberFiles;
  options.Folder = DirPath;
  // The split files take the extension of the document's file name.
  options.Extension = documentExtension(document);
  const std::vector<SplitFile> plan = planSplit(lines, SplitExcludedPrograms, options);
  // Checked before anything is written, so declining leaves no files behind and gives the buttons
  // back.
  if (splitLosesCharacters(lines, plan)) {
    // As the save asks: a typed character that Shift-JIS lacks would be a "?" in the file.
    LastAnswer = prompts().show(
        Prompt::dialog(DialogType::Warning, kLosingCharactersQuestion, PromptButtons::YesNo).at(x() + 50, y() + 50));
    if (LastAnswer != IDYES) {
      Button1->setEnabled(true);
      Button2->setEnabled(true);
      return;
    }
  }
  // After each reported line the callback moves the bar and processes events, which keeps the
  // window responsive during a long write.
  const SplitOutcome out = writeSplitFiles(lines, plan, options, [this](int line) {
    ProgressBar1->setValue(line);
    QApplication::processEvents();
  });
  // The last written file is recorded even when a later file failed.
  if (!out.written.empty()) SplitFileName = out.written.back();

  if (!out.ok) {
    // The document stays as it was; the operator may choose another folder or cancel.
    LastAnswer = prompts().show(
        Prompt::dialog(DialogType::Error, "分割ﾌｧｲﾙ\n" + out.failedPath + "\nが作成できません｡\n" + out.error,
                       PromptButtons::Ok)
            .at(x() + 50, y() + 50));
    ProgressBar1->setValue(0);
    Button1->setEnabled(true);
    Button2->setEnabled(true);
    return;
  }

  // The editor shows the text as the files hold it.
  const std::vector<LineTrim> trims = leadingBlankTrims(lines);
  // Leading blanks are removed from the editor only when there are any and the host can do it.
  if (!trims.empty() && host.removeLeadingBlanks) host.removeLeadingBlanks(trims);
  if (host.enableMainWindow) host.enableMainWindow(true);
  // Only a text that had no unsaved edits before the split is marked saved; otherwise the earlier
  // edits still count as unsaved.
  if (!ModifiedBeforeSplit) {
    if (host.setModified) host.setModified(false);
    if (host.setTitle) host.setTitle("<編集>" + document + " - TesvoV3");
    if (host.setEditStatus) host.setEditStatus(2, "");
  }
  // close reaches done, which saves the settings and re-enables the main window.
  close();
}

void TReadForm::Button2Click() {
  if (host.enableMainWindow) host.enableMainWindow(true);
  close();
}

void TReadForm::Button3Click() { model_->markAll(false); }

void TReadForm::Button4Click() { model_->markAll(true); }

void TReadForm::Button5Click() {
  // Fills ExcludedPrograms from the marks; a zero result refuses and keeps the dialog open.
  if (takeUnmarked(model_->entries(), model_->marks(), ExcludedPrograms) == 0) {
    refuse("送信ﾃﾞｰﾀが見つかりません｡\n選択して送信するか中止してください｡");
    return;
  }
  Button1->setEnabled(false);
  Button2->setEnabled(false);
  // The dialog closes and saves its settings before the send starts.
  close();
  if (host.sendData) host.sendData();
}

void TReadForm::Button6Click() {
  // Cancels a selection send: after closing, the host restores the screen saver and starts its
  // finishing timer.
  close();
  // Gives back only what a transfer took: the screen saver stays as the user had it.
  if (host.restoreScreenSaver) host.restoreScreenSaver();
  if (host.startFinishingTimer) host.startFinishingTimer();
}

void TReadForm::op_fClick() {
  // Example: with AddFirstPercent false the check is set to true and the member follows it, so the
  // member and the check agree after the call.
  op_f->setChecked(!AddFirstPercent);
  AddFirstPercent = op_f->isChecked();
}

void TReadForm::op_bClick() {
  // Same as op_fClick, for AddLastPercent.
  op_b->setChecked(!AddLastPercent);
  AddLastPercent = op_b->isChecked();
}

void TReadForm::op_nClick() {
  // Same as op_fClick, for NumberFiles.
  op_n->setChecked(!NumberFiles);
  NumberFiles = op_n->isChecked();
}
