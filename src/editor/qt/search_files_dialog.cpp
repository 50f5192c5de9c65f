#include "editor/qt/search_files_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "config/comm_setting.h"
#include "config/ini_file.h"
#include "config/main_ini.h"
#include "editor/file_search.h"
#include "editor/qt/search_hit_model.h"
#include "util/prompts.h"
#include "util/qt/window_frame.h"
#include "util/window_bounds.h"

TSearchFiles* SearchFiles = nullptr;

namespace {

constexpr const char* kSection = "FILE SEARCH";
constexpr int kDrainMs = 40;
// What one drain may spend on the list, so that the window never stalls however fast hits come.
constexpr int kDrainBudgetMs = 20;
constexpr std::size_t kMaxBatch = 20000;
// Room that the worker gets for its hits at each take.
constexpr std::size_t kSpareEvents = 16384;

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

QComboBox* combo(QWidget* parent, const char* name, const char* caption, int top, bool upperCase) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setGeometry(12, top, 80, 24);
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setMaxVisibleItems(10);
  c->setGeometry(96, top, 420, 24);
  label->setBuddy(c);
  if (upperCase) {
    QLineEdit* edit = c->lineEdit();
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
      const QString upper = text.toUpper();
      if (upper == text) return;
      const int cursor = edit->cursorPosition();
      edit->setText(upper);
      edit->setCursorPosition(cursor);
    });
  }
  return c;
}

}  // namespace

// One running search: the worker thread and what it has found that the list has not taken yet.
// The worker shares it with the dialog, so a worker that outlives its search still has it.
struct TSearchFiles::Search : filesearch::SearchSink {
  struct Event {
    enum Kind { Hit, Malformed, Unreadable } kind;
    filesearch::Hit hit;
    std::string text;
  };
  std::atomic<bool> StopRequested{false};
  std::atomic<bool> finished{false};
  std::mutex mutex;
  std::atomic<bool> taking{false};
  std::vector<Event> pending;
  std::thread thread;
  // Dialog side only: what was taken from the worker and is not listed yet, in chunks, oldest first
  // (the first from position next on); and a chunk listed already, whose room the worker gets
  // back, so that it seldom has to grow its vector (moving all it holds) while holding the lock.
  std::deque<std::vector<Event>> backlog;
  std::size_t next = 0;
  std::vector<Event> spare;

  void hit(filesearch::Hit h) override { put({Event::Hit, std::move(h), {}}); }
  void malformedMask(const std::string& mask) override { put({Event::Malformed, {}, mask}); }
  void unreadable(const std::string& path) override { put({Event::Unreadable, {}, path}); }
  void put(Event e) {
    // The dialog's take goes first: a worker that finds hits at full speed would take the lock again
    // each time before the waiting dialog is awake, and hold the window.
    while (taking.load(std::memory_order_acquire)) std::this_thread::yield();
    std::lock_guard lock(mutex);
    pending.push_back(std::move(e));
  }
  // Moves what the worker has found to the backlog.
  void take() {
    spare.clear();
    spare.reserve(kSpareEvents);
    taking = true;
    {
      std::lock_guard lock(mutex);
      pending.swap(spare);
    }
    taking = false;
    if (spare.empty()) return;
    backlog.push_back(std::move(spare));
    spare = {};
  }
  // The next event of the backlog (null when there is none); advance() goes past it.
  Event* nextEvent() { return backlog.empty() ? nullptr : &backlog.front()[next]; }
  void advance() {
    if (++next < backlog.front().size()) return;
    if (backlog.front().capacity() > spare.capacity()) spare = std::move(backlog.front());
    backlog.pop_front();
    next = 0;
  }
  // Lets go of the worker: joined when it has ended, else left to end by itself (a read that the
  // kernel holds may never return).
  void release() {
    if (!thread.joinable()) return;
    if (finished.load()) thread.join();
    else thread.detach();
  }
};

TSearchFiles::TSearchFiles(QWidget* parent) : QDialog(parent) {
  setObjectName("SearchFiles");
  setWindowTitle(QString::fromUtf8("ﾌｧｲﾙ検索"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(640, 470);

  ComboBoxStr = combo(this, "ComboBoxStr", "検索文字", 12, true);
  // Paths on this system tell upper from lower case, so the folder is taken as typed.
  ComboBoxDir = combo(this, "ComboBoxDir", "対象ﾌｫﾙﾀﾞ", 44, false);
  ComboBoxFile = combo(this, "ComboBoxFile", "対象ﾌｧｲﾙ", 76, true);
  therDir = new QToolButton(this);
  therDir->setObjectName("therDir");
  therDir->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  therDir->setGeometry(522, 44, 28, 24);
  CheckBoxSubDir = new QCheckBox(QString::fromUtf8("ｻﾌﾞﾌｫﾙﾀﾞも検索を行う"), this);
  CheckBoxSubDir->setObjectName("CheckBoxSubDir");
  CheckBoxSubDir->setGeometry(96, 108, 300, 22);
  CheckBox1 = new QCheckBox(QString::fromUtf8("検索文字が１つでも有れば次ﾌｧｲﾙに進む"), this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setGeometry(96, 132, 340, 22);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setGeometry(540, 100, 88, 28);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QString::fromUtf8("戻る"), this);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setGeometry(540, 134, 88, 28);
  Animate1 = new QProgressBar(this);
  Animate1->setObjectName("Animate1");
  Animate1->setRange(0, 0);
  Animate1->setTextVisible(false);
  Animate1->setGeometry(440, 108, 90, 16);
  Animate1->hide();
  hits_ = new SearchHitModel(this);
  ListBox1 = new QListView(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setModel(hits_);
  ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListBox1->setGeometry(12, 166, 616, 292);
  ListBox1->setUniformItemSizes(true);
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QFont listFont;
  listFont.setFamilies({QString::fromUtf8("ＭＳ ゴシック"), "Noto Sans Mono CJK JP", "Monospace"});
  listFont.setPixelSize(13);
  ListBox1->setFont(listFont);

  QWidget* order[] = {ComboBoxStr, ComboBoxDir, ComboBoxFile, CheckBoxSubDir, CheckBox1, OKBtn, CancelBtn, ListBox1,
                      therDir};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  drainTimer_ = new QTimer(this);
  drainTimer_->setInterval(kDrainMs);
  connect(drainTimer_, &QTimer::timeout, this, &TSearchFiles::drainResults);
  connect(OKBtn, &QPushButton::clicked, this, &TSearchFiles::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TSearchFiles::CancelBtnClick);
  connect(therDir, &QToolButton::clicked, this, &TSearchFiles::therDirClick);
  connect(ListBox1, &QListView::doubleClicked, this, [this] { ListBox1DblClick(); });
}

TSearchFiles::~TSearchFiles() {
  if (SearchFiles == this) SearchFiles = nullptr;
  if (search_) {
    search_->StopRequested = true;
    search_->release();
  }
}

bool TSearchFiles::searching() const { return search_ != nullptr; }

void TSearchFiles::showEvent(QShowEvent* event) {
  FormShow();
  FormActivate();
  QDialog::showEvent(event);
}

void TSearchFiles::FormShow() {
  int left = offsetBy(SavedMainBounds.Left, 10), top = offsetBy(SavedMainBounds.Top, 10);
  if (!IniPath.empty()) {
    config::IniFile ini(IniPath);
    left = ini.readInteger("FileSearchPos", "Left", left);
    top = ini.readInteger("FileSearchPos", "Top", top);
  }
  placeFrameAt(this, {left, top});
  hits_->clear();
  Animate1->hide();
  CancelBtn->setText(QString::fromUtf8("戻る"));
}

void TSearchFiles::FormActivate() {
  LoadHistory(IniPath, ComboBoxStr, "FSStr", kSection, HistoryMax);
  LoadHistory(IniPath, ComboBoxDir, "FSDir", kSection, HistoryMax);
  LoadHistory(IniPath, ComboBoxFile, "FSFile", kSection, HistoryMax);
}

void TSearchFiles::LoadHistory(const std::string& iniFile, QComboBox* box, const std::string& keyPrefix,
                               const std::string& section, int max) {
  std::vector<std::string> items;
  for (int i = 0; i < box->count(); ++i) items.push_back(ss(box->itemText(i)));
  std::string text;
  if (iniFile.empty()) {
    text = items.empty() ? std::string() : items.front();
  } else {
    config::IniFile ini(iniFile);
    text = filesearch::loadHistory(
        items,
        [&](int i) -> std::optional<std::string> {
          const std::string key = keyPrefix + std::to_string(i);
          if (!ini.valueExists(section, key)) return std::nullopt;
          return filesearch::storedHistoryValue(ini.readString(section, key, ""));
        },
        max);
  }
  box->clear();
  for (const std::string& item : items) box->addItem(qs(item));
  box->setCurrentIndex(-1);
  box->setEditText(qs(text));
}

void TSearchFiles::AddHistory(QComboBox* box, int max) {
  std::vector<std::string> items;
  for (int i = 0; i < box->count(); ++i) items.push_back(ss(box->itemText(i)));
  // An item counts as chosen while the text still reads as it.
  int selected = box->currentIndex();
  if (selected >= 0 && box->itemText(selected) != box->currentText()) selected = -1;
  const std::string text = filesearch::addHistory(items, ss(box->currentText()), selected, max);
  box->clear();
  for (const std::string& item : items) box->addItem(qs(item));
  box->setCurrentIndex(-1);
  box->setEditText(qs(text));
}

void TSearchFiles::SaveHistory(QComboBox* box, int max, const std::string& keyPrefix, const std::string& section) {
  if (IniPath.empty()) return;
  config::IniFile ini(IniPath);
  for (int i = 0; i < std::min(max, box->count()); ++i)
    ini.writeString(section, keyPrefix + std::to_string(i), ss(box->itemText(i)));
  if (!ini.flush()) return;   // the history is a convenience; the search goes on without it
}

void TSearchFiles::enableInputs(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxStr, ComboBoxDir, ComboBoxFile, therDir, CheckBoxSubDir,
                                                     CheckBox1, OKBtn})
    w->setEnabled(on);
}

void TSearchFiles::OKBtnClick() {
  if (search_) return;
  if (ComboBoxStr->currentText().isEmpty() || ComboBoxDir->currentText().isEmpty() ||
      ComboBoxFile->currentText().isEmpty()) {
    QApplication::beep();
    return;
  }
  CancelBtn->setText(QString::fromUtf8("中止"));
  Animate1->show();
  hits_->clear();
  enableInputs(false);
  for (QComboBox* box : {ComboBoxStr, ComboBoxDir, ComboBoxFile}) AddHistory(box, HistoryMax);
  SaveHistory(ComboBoxStr, HistoryMax, "FSStr", kSection);
  SaveHistory(ComboBoxDir, HistoryMax, "FSDir", kSection);
  SaveHistory(ComboBoxFile, HistoryMax, "FSFile", kSection);

  filesearch::Request request;
  request.text = ss(ComboBoxStr->currentText());
  request.folder = QFile::encodeName(ComboBoxDir->currentText()).toStdString();
  request.masks = ss(ComboBoxFile->currentText());
  request.subFolders = CheckBoxSubDir->isChecked();
  request.firstHitOnly = CheckBox1->isChecked();
  search_ = std::make_shared<Search>();
  auto runner = searchRunner ? searchRunner : filesearch::run;
  search_->thread = std::thread([s = search_, request, runner] {
    runner(request, *s, s->StopRequested);
    s->finished = true;
  });
  drainTimer_->start();
}

void TSearchFiles::drainResults() {
  if (!search_ || draining_) return;
  draining_ = true;
  // Keeps the search alive should a message box's own event loop end it meanwhile.
  const std::shared_ptr<Search> s = search_;
  // Whether the worker had ended before this batch was taken: then nothing can follow it.
  const bool ended = s->finished.load();
  s->take();
  // The list takes what fits into this drain's time; the rest waits for the next.
  QElapsedTimer spent;
  spent.start();
  std::vector<filesearch::Hit> batch;
  while (search_ == s && batch.size() < kMaxBatch) {
    if ((batch.size() & 1023) == 1023 && spent.elapsed() >= kDrainBudgetMs) break;
    Search::Event* next = s->nextEvent();
    if (!next) break;
    Search::Event e = std::move(*next);
    s->advance();
    if (e.kind == Search::Event::Hit) {
      batch.push_back(std::move(e.hit));
      continue;
    }
    hits_->append(batch);
    if (e.kind == Search::Event::Malformed) {
      prompts().show(Prompt::box(ss(QApplication::applicationName()), e.text + "：不適切なﾌｧｲﾙ名です"));
    } else {
      prompts().show(Prompt::dialog(DialogType::Error, "ﾌｧｲﾙが読み込めません｡\n" + e.text, PromptButtons::Ok));
    }
  }
  // A stop during a message box lists nothing more.
  if (search_ == s) hits_->append(batch);
  draining_ = false;
  if (search_ == s && ended && s->backlog.empty()) finishSearch();
}

void TSearchFiles::finishSearch() {
  if (!search_) return;
  drainTimer_->stop();
  search_->release();
  search_.reset();
  if (QWidget* f = focusWidget()) f->clearFocus();
  enableInputs(true);
  Animate1->hide();
  CancelBtn->setText(QString::fromUtf8("戻る"));
}

void TSearchFiles::CancelBtnClick() {
  if (!search_) {
    done(QDialog::Rejected);
    return;
  }
  stopSearch();
}

// A stop ends the search here and now: what was found and not yet listed is dropped, and the worker
// is not waited for.
void TSearchFiles::stopSearch() {
  if (!search_) return;
  search_->StopRequested = true;
  finishSearch();
}

void TSearchFiles::therDirClick() {
  const std::string start = config::currentCommSetting().Folder;
  const bool startExists = !start.empty() && std::filesystem::is_directory(start);
  const std::string caption = "検索ﾌｫﾙﾀﾞ " + start;
  std::optional<std::string> chosen;
  if (folderDialogHook) {
    chosen = folderDialogHook(caption, start);
  } else {
    const QString dir = QFileDialog::getExistingDirectory(this, qs(caption), startExists ? qs(start) : QString());
    if (!dir.isEmpty()) chosen = ss(dir);
  }
  // A cancelled browser leaves its start folder behind.
  if (!chosen && startExists) chosen = start;
  if (chosen && !chosen->empty()) ComboBoxDir->setEditText(qs(*chosen));
}

std::string TSearchFiles::hitPath(int row) const {
  if (row < 0 || row >= hits_->rowCount()) return {};
  return hits_->hit(row).path;
}

void TSearchFiles::ListBox1DblClick() {
  const QModelIndex current = ListBox1->currentIndex();
  if (search_ || hits_->rowCount() == 0 || !current.isValid()) return;
  const std::string path = hitPath(current.row());
  if (openHit && openHit(path)) done(QDialog::Accepted);
}

void TSearchFiles::FormClose() {
  if (QWidget* f = focusWidget()) f->clearFocus();
  enableInputs(true);
  config::writeDialogPosition("FileSearchPos", x(), y());
}

void TSearchFiles::done(int result) {
  // A close during a search stops it, without waiting for a worker that the kernel holds.
  stopSearch();
  FormClose();
  QDialog::done(result);
}

void TSearchFiles::keyPressEvent(QKeyEvent* event) {
  // Escape stops a running search, or closes as the cancel button does.
  if (event->key() == Qt::Key_Escape) {
    CancelBtnClick();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
