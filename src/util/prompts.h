#pragma once
// Every message box and question of the program goes through one prompt service, so that tests and
// unattended runs (TESVOV3_PROMPTS=yes|no) can answer them.
#include <string>

// Answers, numbered as the dialogs report them (6 = Yes).
enum PromptAnswer { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Process-wide result of the last question; the places that ask write it before they read it.
extern int LastAnswer;

enum class PromptIcon { None, Warning, Error, Information, Question, Exclamation };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, Yes };

// The message-dialog kinds, titled by their type.
enum class DialogType { Warning, Error, Information, Confirmation };

struct Prompt {
  std::string caption;
  std::string text;                       // line breaks as "\n"
  PromptIcon icon = PromptIcon::None;
  PromptButtons buttons = PromptButtons::Ok;
  bool placed = false;                    // show with the top-left corner at (left, top)
  int left = 0;
  int top = 0;
  // Esc and the title bar's close answer IDCANCEL instead of No, while the box still shows only Yes
  // and No: for a question whose No throws the user's text away.
  bool escapeCancels = false;

  // A message dialog of the given type: caption "警告", "エラー", "情報" or "確認", Japanese buttons.
  static Prompt dialog(DialogType type, std::string text, PromptButtons buttons);
  // A message box with a caption of the caller's own.
  static Prompt box(std::string caption, std::string text, PromptButtons buttons = PromptButtons::Ok,
                    PromptIcon icon = PromptIcon::None);
  Prompt& at(int l, int t) { placed = true; left = l; top = t; return *this; }
  Prompt& cancelOnEscape() { escapeCancels = true; return *this; }
};

enum class AutoAnswer { Off, Yes, No };

class PromptService {
 public:
  virtual ~PromptService() = default;
  // Shows the prompt (or answers it at once under TESVOV3_PROMPTS) and returns the answer.
  int show(const Prompt& p);
  // The unattended mode from the environment, read at each call.
  static AutoAnswer autoAnswer();
  // The answer that the unattended mode gives to a prompt with these buttons.
  static int autoAnswerFor(PromptButtons buttons, AutoAnswer mode);
  // The answer of a prompt on screen that is left with Esc or the title bar's close.
  static int escapeAnswerFor(const Prompt& p);

 protected:
  virtual int showInteractive(const Prompt& p) = 0;
};

// The service that the program uses; the windows install theirs at start, tests install fakes.
PromptService& prompts();
void setPromptService(PromptService* service);
