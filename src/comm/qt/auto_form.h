#pragma once
// The port-switch dialog: asks for the selection number that the port set-up writes to the line
// before a transfer when the automatic port switch is on.
#include <QDialog>

#include <optional>
#include <string>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

class TAutoForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAutoForm(QWidget* parent = nullptr);

  // Places the dialog on SavedMainBounds, empties the field and gives it the focus.
  void FormShow();
  // The key filter of the field: true when the key is taken away from it.
  bool LabeledEdit1KeyPress(QKeyEvent* e);
  // Stores the field's text in AutoSelectNumber and closes with result 1, unless the text holds a
  // character that could not have been typed (pasted or dropped text), which is refused.
  void Button1Click();

  // Shows the dialog modally: the number when it was closed with ＯＮ, nothing otherwise.
  std::optional<std::string> Ask();

  QLineEdit* LabeledEdit1 = nullptr;
  QLabel* LabeledEdit1Label = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;

  static constexpr int kClientWidth = 210;
  static constexpr int kClientHeight = 115;

 public slots:
  // Esc and the close box end like ｷｬﾝｾﾙ (result 2).
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RefuseCharacter();
};

// The dialog of the main window, made at start and kept until exit.
extern TAutoForm* AutoForm;
