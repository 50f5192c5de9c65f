/*
 * Builds prompts and answers them through one process-wide PromptService, which by default is a
 * headless one. show reads TESVOV3_PROMPTS on every call. Under "yes" or "no" it writes a one-line
 * record to stderr and returns the unattended answer. Otherwise it calls the installed service's
 * showInteractive. setPromptService swaps the service; a null pointer brings back the headless
 * one.
 */
#include "util/prompts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int LastAnswer = 0;

Prompt Prompt::dialog(DialogType type, std::string text, PromptButtons buttons) {
  // Both arrays are indexed by DialogType's value, so they must list the entries in the enum's
  // order.
  static const char* const captions[] = {"警告", "エラー", "情報", "確認"};
  static const PromptIcon icons[] = {PromptIcon::Warning, PromptIcon::Error, PromptIcon::Information,
                                     PromptIcon::Question};
  Prompt p;
  p.caption = captions[static_cast<int>(type)];
  p.text = std::move(text);
  p.icon = icons[static_cast<int>(type)];
  p.buttons = buttons;
  return p;
}

Prompt Prompt::box(std::string caption, std::string text, PromptButtons buttons, PromptIcon icon) {
  Prompt p;
  p.caption = std::move(caption);
  p.text = std::move(text);
  p.buttons = buttons;
  p.icon = icon;
  return p;
}

AutoAnswer PromptService::autoAnswer() {
  const char* v = std::getenv("TESVOV3_PROMPTS");
  if (!v) return AutoAnswer::Off;
  if (std::strcmp(v, "yes") == 0) return AutoAnswer::Yes;
  if (std::strcmp(v, "no") == 0) return AutoAnswer::No;
  return AutoAnswer::Off;
}

// Any mode other than Yes answers as No would, so Ok and the Yes-only box still get their single
// answer, while the others get IDCANCEL or IDNO.
int PromptService::autoAnswerFor(PromptButtons buttons, AutoAnswer mode) {
  bool yes = mode == AutoAnswer::Yes;
  switch (buttons) {
    case PromptButtons::Ok: return IDOK;
    case PromptButtons::OkCancel: return yes ? IDOK : IDCANCEL;
    case PromptButtons::Yes: return IDYES;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel: return yes ? IDYES : IDNO;
  }
  return IDOK;
}

int PromptService::escapeAnswerFor(const Prompt& p) {
  switch (p.buttons) {
    case PromptButtons::Ok: return IDOK;
    case PromptButtons::Yes: return IDYES;   // the only button is the way out
    // Esc on a Yes/No question means No, unless cancelOnEscape asked for Cancel.
    case PromptButtons::YesNo: return p.escapeCancels ? IDCANCEL : IDNO;
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel: return IDCANCEL;
  }
  return IDCANCEL;
}

int PromptService::show(const Prompt& p) {
  AutoAnswer mode = autoAnswer();
  if (mode == AutoAnswer::Off) return showInteractive(p);
  std::string text;
  // Each prompt stays one stderr line: LF becomes the two characters backslash and n, and CR is
  // dropped, so "a\r\nb" prints as a\nb.
  for (char c : p.text) {
    if (c == '\n') text += "\\n";
    else if (c != '\r') text += c;
  }
  std::fprintf(stderr, "prompt: %s: %s\n", p.caption.c_str(), text.c_str());
  std::fflush(stderr);
  return autoAnswerFor(p.buttons, mode);
}

namespace {
// Without windows (plain tests, tools) every prompt is answered as unattended "no" would.
class HeadlessPrompts : public PromptService {
 protected:
  int showInteractive(const Prompt& p) override {
    std::fprintf(stderr, "prompt: %s: %s\n", p.caption.c_str(), p.text.c_str());
    return autoAnswerFor(p.buttons, AutoAnswer::No);
  }
};
HeadlessPrompts headless;
// current never holds null, so prompts() always has a service to return.
PromptService* current = &headless;
}  // namespace

PromptService& prompts() { return *current; }
void setPromptService(PromptService* service) { current = service ? service : &headless; }
