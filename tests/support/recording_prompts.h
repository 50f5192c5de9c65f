#pragma once
// A prompt service for tests: records every prompt and answers with a preset answer. With install
// it is the program's prompt service for its lifetime.
#include <deque>
#include <vector>

#include "util/prompts.h"

class RecordingPrompts : public PromptService {
 public:
  explicit RecordingPrompts(int answer = IDYES, bool install = false) : answer(answer), installed_(install) {
    if (installed_) setPromptService(this);
  }
  ~RecordingPrompts() override {
    if (installed_) setPromptService(nullptr);
  }
  // As an answer: the prompt is left with Esc or the title bar's close.
  static constexpr int kEscape = -1;
  std::vector<Prompt> shown;
  int answer;
  std::deque<int> nextAnswers;   // taken one per prompt before `answer`

 protected:
  int showInteractive(const Prompt& p) override {
    shown.push_back(p);
    int a = answer;
    if (!nextAnswers.empty()) {
      a = nextAnswers.front();
      nextAnswers.pop_front();
    }
    return a == kEscape ? escapeAnswerFor(p) : a;
  }

 private:
  bool installed_;
};
