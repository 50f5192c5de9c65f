#pragma once
// What a send refuses in ISO and ASCII: a character of the editor's text that code page 932 lacks
// (a wave dash U+301C from an input method, an accented letter) would reach the NC as "?", so the
// send stops before that line instead. EIA leaves such a character out of a comment and refuses it
// outside one, as any character that it has no code for.
#include <string>

#include "comm/send_refusal.h"

struct LackingCharacter : SendRefusal {
  // line: the editor's line (1-based); characters: those of the line that code page 932 lacks (UTF-8).
  LackingCharacter(int line, std::string characters);
  int line;
  std::string characters;

  // "  Shift-JISで表せない文字｢U+301C｣(12行目)の為送信中止\n": the log is code page 932 text and names
  // the characters by their code points.
  std::string LogText() const override;
  // "Shift-JISで表せない文字｢〜｣があります｡(12行目)\n送信を中止します｡"
  std::string Message() const override;
};
