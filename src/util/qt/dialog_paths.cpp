/*
 * Pairs file-system byte paths with the text a Qt dialog makes of them, so that what the user
 * accepts comes back as bytes. DialogPaths keeps the offered paths and maps returned text to
 * bytes. PathFileDialog works out a start folder the dialog can show, offers its folder, and keeps
 * the accept button usable for hidden choices. It also judges them in accept() and maps the
 * selection back in run(). chooseFolder uses Qt's plain folder browser unless the start folder is
 * hidden from it.
 */
#include "util/qt/dialog_paths.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <filesystem>

#include "util/cp932.h"

namespace {
// fromStdString reads UTF-8, so bytes that are not UTF-8 become U+FFFD in the shown text.
QString q(const std::string& s) { return QString::fromStdString(s); }

void trimSlashes(std::string& path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
}
void trimSlashes(QString& path) {
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
}

bool isFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}
bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}
}  // namespace

void DialogPaths::offerFile(const std::string& path) {
  if (path.empty()) return;
  const QString shown = q(path);
  offers_.push_back({shown, path, Kind::File});
  const size_t slash = path.rfind('/');
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  // The text is cut where the bytes are: an invalid byte never swallows the ASCII "." or "/" after it.
  if (const size_t dot = path.rfind('.'); dot != std::string::npos && dot > name) {
    const QString extension = q(path.substr(dot));
    // The stem is offered only when the shown text still ends with the same extension text, so
    // that chopping it leaves the stem's text.
    if (shown.endsWith(extension))
      offers_.push_back({shown.chopped(extension.size()), path.substr(0, dot), Kind::Stem});
  } else {
    offers_.push_back({shown, path, Kind::Stem});
  }
  if (slash != std::string::npos) {
    const qsizetype shownSlash = shown.lastIndexOf('/');
    // A file directly under "/" gets "/" as its folder, not "".
    offerFolder(slash == 0 ? "/" : path.substr(0, slash), shownSlash == 0 ? QString("/") : shown.left(shownSlash));
  }
}

void DialogPaths::offerFolder(const std::string& path, const QString& shown) {
  if (path.empty()) return;
  std::string bytes = path;
  QString text = shown;
  // Both the bytes and the text lose trailing slashes so that "/a/" and "/a" match the same way,
  // while "/" itself is kept.
  trimSlashes(bytes);
  trimSlashes(text);
  offers_.push_back({text, bytes, Kind::Folder});
}

void DialogPaths::offerFolder(const std::string& path) { offerFolder(path, q(path)); }

std::string DialogPaths::back(const QString& shown) const {
  // The document before the folders, and a folder before the folders it lies in.
  std::vector<const Offer*> order;
  for (const Offer& o : offers_) order.push_back(&o);
  // The stable sort keeps the file and stem offers first in the order they were added. It puts
  // folders after them with the longest text first, so the deepest offered folder matches before
  // the folders above it.
  std::stable_sort(order.begin(), order.end(), [](const Offer* a, const Offer* b) {
    if ((a->kind == Kind::Folder) != (b->kind == Kind::Folder)) return b->kind == Kind::Folder;
    return a->kind == Kind::Folder && a->shown.size() > b->shown.size();
  });
  for (const Offer* o : order) {
    if (!shown.startsWith(o->shown)) continue;
    const QString rest = shown.mid(o->shown.size());
    bool fits = rest.isEmpty();
    if (o->kind == Kind::Stem) fits = fits || (rest.startsWith('.') && !rest.contains('/'));
    // A folder whose text ends in "/" can only be the root, where the rest begins without a slash.
    if (o->kind == Kind::Folder) fits = fits || rest.startsWith('/') || o->shown.endsWith('/');
    if (fits) return o->kind == Kind::Folder && rest == "/" ? o->bytes : o->bytes + rest.toStdString();
  }
  return shown.toStdString();
}

bool hiddenFromDialogs(const std::string& folder) {
  // True when the bytes name a folder but the text made of them, with U+FFFD, does not.
  return !folder.empty() && isFolder(folder) && !QFileInfo(q(folder)).isDir();
}

// Visible and relative folders start as they are, with no rest.
PathFileDialog::Start PathFileDialog::startOf(const std::string& folder) {
  Start s{q(folder), {}, {}};
  if (!hiddenFromDialogs(folder) || folder.front() != '/') return s;
  std::string path = folder;
  trimSlashes(path);
  std::string above = path;
  while (above.size() > 1) {
    const size_t slash = above.rfind('/');
    above = slash == 0 ? std::string("/") : above.substr(0, slash);
    if (QFileInfo(q(above)).isDir()) break;
  }
  s.folder = q(above);
  // Under the root only the leading "/" is skipped.
  s.rest = q(path.substr(above.size() == 1 ? 1 : above.size() + 1));
  s.shown = (s.folder.endsWith('/') ? s.folder : s.folder + '/') + s.rest;
  return s;
}

PathFileDialog::PathFileDialog(QWidget* parent, const QString& caption, const std::string& folder,
                               FileMode mode, AcceptMode acceptMode)
    : PathFileDialog(parent, caption, folder, startOf(folder), mode, acceptMode) {}

PathFileDialog::PathFileDialog(QWidget* parent, const QString& caption, const std::string& folder,
                               const Start& start, FileMode mode, AcceptMode acceptMode)
    : QFileDialog(parent, caption, start.folder) {
  // The choice of a folder that it cannot show is taken in accept(), which a native dialog skips.
  setOption(DontUseNativeDialog, true);
  setAcceptMode(acceptMode);
  setFileMode(mode);
  // These are object names inside Qt's own non-native dialog. When they are not found the pointers
  // stay null, and the name-box check and the button handling are skipped.
  nameBox_ = findChild<QLineEdit*>("fileNameEdit");
  if (auto* buttons = findChild<QDialogButtonBox*>("buttonBox"))
    acceptButton_ = buttons->button(acceptMode == AcceptOpen ? QDialogButtonBox::Open : QDialogButtonBox::Save);
  if (start.rest.isEmpty()) {
    paths_.offerFolder(folder);
  } else {
    paths_.offerFolder(folder, start.shown);
    // Outside Directory mode a "/" is added after the rest, so that a name typed after it lands
    // inside that folder.
    selectFile(mode == Directory ? start.rest : start.rest + '/');
  }
  // The dialog greys its button for what it cannot see; the user may still take it.
  if (acceptButton_) acceptButton_->installEventFilter(this);
  if (nameBox_) connect(nameBox_, &QLineEdit::textChanged, this, [this] { keepAcceptButton(); });
  // Run once here, and again after each name-box change and each change of the button's enabled
  // state.
  keepAcceptButton();
}

void PathFileDialog::offerFile(const std::string& path) {
  paths_.offerFile(path);
  selectFile(q(path));
}

std::optional<std::string> PathFileDialog::run() {
  if (exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = selectedFiles();
  // A cancel or an empty selection gives nullopt.
  if (files.isEmpty()) return std::nullopt;
  return paths_.back(files.first());
}

std::optional<std::string> PathFileDialog::hiddenChoice() const {
  const QStringList files = selectedFiles();
  if (files.isEmpty() || QFileInfo::exists(files.first())) return std::nullopt;
  std::string path = paths_.back(files.first());
  // A path that no offer changed, or one whose bytes name nothing, counts as visible and is left
  // to the dialog.
  if (path == files.first().toStdString() || !exists(path)) return std::nullopt;
  return path;
}

void PathFileDialog::keepAcceptButton() {
  // Acts only after the dialog has greyed the button. It turns it back on when the hidden choice
  // fits the mode: a folder in Directory mode, anything in AnyFile mode, otherwise only a
  // non-folder.
  if (!acceptButton_ || acceptButton_->isEnabled()) return;
  const std::optional<std::string> path = hiddenChoice();
  if (!path) return;
  const bool folder = isFolder(*path);
  if (fileMode() == Directory ? folder : (fileMode() == AnyFile || !folder)) acceptButton_->setEnabled(true);
}

bool PathFileDialog::eventFilter(QObject* watched, QEvent* event) {
  // The event still goes on to QFileDialog after the check.
  if (watched == acceptButton_ && event->type() == QEvent::EnabledChange) keepAcceptButton();
  return QFileDialog::eventFilter(watched, event);
}

void PathFileDialog::accept() {
  const QStringList files = selectedFiles();
  // The way into a folder as offered names no file, and the dialog cannot go into that folder.
  if (!files.isEmpty() && nameBox_ && nameBox_->text().endsWith('/') && fileMode() != Directory &&
      paths_.back(files.first()) != files.first().toStdString())
    return;
  const std::optional<std::string> path = hiddenChoice();
  if (!path) {
    QFileDialog::accept();
    return;
  }
  const bool folder = isFolder(*path);
  if (fileMode() == Directory) {
    // QDialog::accept skips QFileDialog's own checks, which would reject a folder that it cannot
    // see.
    if (folder) QDialog::accept();
    else QFileDialog::accept();
    return;
  }
  if (folder) return;
  if (acceptMode() == AcceptSave && !testOption(DontConfirmOverwrite)) {
    // The dialog asks this for a file that it sees; this one it does not.
    const std::string name = path->substr(path->rfind('/') + 1);
    // Qt's own message, taken from its "QFileDialog" translation context, with the name turned
    // into text through cp932::pathText.
    const QString text = QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                             .arg(q(cp932::pathText(name)));
    // Only Yes goes on; No, Esc and the default No leave the dialog open.
    if (QMessageBox::warning(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes)
      return;
  }
  QDialog::accept();
}

std::optional<std::string> chooseFolder(QWidget* parent, const QString& caption, const std::string& start) {
  if (!hiddenFromDialogs(start)) {
    const QString dir = QFileDialog::getExistingDirectory(parent, caption, q(start));
    if (dir.isEmpty()) return std::nullopt;
    // The browser's text is returned as its UTF-8 bytes.
    return dir.toStdString();
  }
  PathFileDialog dialog(parent, caption, start, QFileDialog::Directory, QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  return dialog.run();
}
