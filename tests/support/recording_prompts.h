#pragma once
// A prompt service for tests: records every prompt and answers with a preset answer.
#include <vector>

#include "util/prompts.h"

class RecordingPrompts : public PromptService {
 public:
  std::vector<Prompt> asked;
  int answer = IDYES;

 protected:
  int showInteractive(const Prompt& p) override {
    asked.push_back(p);
    return answer;
  }
};
