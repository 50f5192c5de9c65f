#pragma once
// The 22 rows of the option dialog: caption, the option each row edits, and its key text.
#include <array>
#include <string>
#include <vector>

#include "config/options.h"

namespace config {

struct OptionRow {
  const char* caption;
  std::string TOptionValues::*member;
  bool isSwitch;  // "Y"/"N"; otherwise a free port name
};

inline constexpr int kOptionRowCount = 22;
const std::array<OptionRow, kOptionRowCount>& optionRows();

// The row's key: exactly 58 bytes of code page 932. A switch row is its caption, blanks up to 53
// bytes and "(Y/N)"; a port row its caption and blanks.
std::string optionRowKey(const OptionRow& row);

// The values of the rows, in row order, and back.
std::vector<std::string> optionRowValues(const TOptionValues& o);
void applyOptionRowValues(TOptionValues& o, const std::vector<std::string>& values);

inline constexpr const char* kOptionCaption = "ｵﾌﾟｼｮﾝ設定";
inline constexpr const char* kOptionCloseQuestion = "ｵﾌﾟｼｮﾝ設定が変更されています｡\n保存せずに終了しますか？";

}  // namespace config
