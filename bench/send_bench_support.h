#pragma once
// Shared pieces of the send benchmarks: every question answered Yes, and the settings of a typical
// send set (ISO, start on the operator's word, "%" framing, F decimal point and sequence numbers off).
#include "config/comm_setting.h"
#include "util/prompts.h"

class YesPrompts : public PromptService {
 protected:
  int showInteractive(const Prompt&) override { return IDYES; }
};

inline void UseTypicalSendSet(TCommSetting& set) {
  set.SendPort = "COM1";
  set.SendCode = 0;
  set.SendStartSignal = 1;
  set.SendStartChar = 1;
  set.SendEndChar = 0;
  set.SendLineEnd = 0;
  set.SendNoFDecimal = "Y";
  set.SendNoSeqNumber = "Y";
}
