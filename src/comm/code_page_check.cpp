/*
 * Builds the refusal for a line whose characters code page 932 lacks: the log names their code
 * points, the message shows them as they are.
 */
#include "comm/code_page_check.h"

#include <utility>

#include "util/cp932.h"

LackingCharacter::LackingCharacter(int lineNo, std::string lacking)
    : SendRefusal("character without a code page 932 code"), line(lineNo), characters(std::move(lacking)) {}

std::string LackingCharacter::LogText() const {
  return "  Shift-JISで表せない文字｢" + cp932::codePointsText(characters) + "｣(" + std::to_string(line) +
         "行目)の為送信中止\n";
}

std::string LackingCharacter::Message() const {
  return "Shift-JISで表せない文字｢" + characters + "｣があります｡(" + std::to_string(line) + "行目)\n送信を中止します｡";
}
