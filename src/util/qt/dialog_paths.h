#pragma once
// The program keeps paths as the file system's bytes; a Qt dialog shows and gives back text, in
// which a name that is no UTF-8 turns into U+FFFD, and it cannot enter a folder so named. The
// dialogs here are offered byte paths and give back the bytes of what the user accepted: an offered
// path itself, or a name typed inside an offered folder, never the U+FFFD rendering of either.
#include <QFileDialog>

#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;

// The paths offered to one dialog and the text it was given for each.
class DialogPaths {
 public:
  // A file (a save's document): also that name with another extension, as the type list or the
  // default extension makes it.
  void offerFile(const std::string& path);
  // A folder, shown as the text that the dialog makes of it.
  void offerFolder(const std::string& path, const QString& shown);
  void offerFolder(const std::string& path);
  // The bytes of what the dialog gave back: the first offered path it is, or lies in; anything else
  // as UTF-8.
  std::string back(const QString& shown) const;

 private:
  enum class Kind { File, Stem, Folder };
  struct Offer {
    QString shown;
    std::string bytes;
    Kind kind;
  };
  std::vector<Offer> offers_;
};

// A folder that exists under its bytes but that no dialog can show (its text names no folder).
bool hiddenFromDialogs(const std::string& folder);

// A file dialog that starts in a folder given as bytes and gives back bytes. A folder that it cannot
// show is started from the nearest one above that it can, with the rest of the way in the name box
// (caf\xE9 as "caf\uFFFD/"), so that a name typed after it lands in that folder. A save into a file
// there that exists asks the dialog's own replace question, which the dialog cannot.
class PathFileDialog : public QFileDialog {
 public:
  PathFileDialog(QWidget* parent, const QString& caption, const std::string& folder, FileMode mode,
                 AcceptMode acceptMode);
  // The file in the name box (a save's document).
  void offerFile(const std::string& path);
  // Runs the dialog: the accepted path's bytes, nullopt when cancelled.
  std::optional<std::string> run();

 protected:
  void accept() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Start {
    QString folder;   // where the dialog opens
    QString rest;     // the way from there into a folder it cannot show; empty when none
    QString shown;    // the text the dialog makes of that folder
  };
  static Start startOf(const std::string& folder);
  PathFileDialog(QWidget* parent, const QString& caption, const std::string& folder, const Start& start,
                 FileMode mode, AcceptMode acceptMode);
  // The accepted choice's bytes when the dialog cannot see it but they name something; nullopt
  // for a path that the dialog knows as it is.
  std::optional<std::string> hiddenChoice() const;
  void keepAcceptButton();

  DialogPaths paths_;
  QLineEdit* nameBox_ = nullptr;
  QPushButton* acceptButton_ = nullptr;
};

// The folder browser: QFileDialog::getExistingDirectory, given and giving back bytes.
std::optional<std::string> chooseFolder(QWidget* parent, const QString& caption, const std::string& start);
