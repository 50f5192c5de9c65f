/*
 * Holds the 22 option-dialog rows as one static table, built on first use, that maps each caption
 * to the option text it edits. Row keys are padded to a fixed width in CP932 bytes. The values go
 * out and come back as vectors in row order, so index i always belongs to row i.
 */
#include "config/option_rows.h"

#include "util/cp932.h"

namespace config {

namespace {
// The full key width of a port row; a switch row reaches the same 58 bytes as 53 bytes of caption
// and blanks plus the five bytes of "(Y/N)".
constexpr size_t kKeyBytes = 58;
constexpr size_t kSwitchCaptionBytes = 53;
}  // namespace

const std::array<OptionRow, kOptionRowCount>& optionRows() {
  using O = TOptionValues;
  static const std::array<OptionRow, kOptionRowCount> rows{{
      {"(共通)ﾒｰﾄﾙ表示(N:ﾊﾞｲﾄ)", &O::ShowMetres, true},
      {"(共通)DR信号常時ONにする", &O::DtrAlwaysOn, true},
      {"(共通)自動ポート切換画面を有効にする", &O::AutoPortSwitch, true},
      {"(共通)除外ポート番号１", &O::ExcludedPort1, false},
      {"(共通)除外ポート番号２", &O::ExcludedPort2, false},
      {"(共通)DC3信号を0x93にする(N:0x13)", &O::Dc3Is93, true},
      {"(共通)NC機側からの中止信号は無効にする(N:有効)", &O::IgnoreNcStop, true},
      {"(共通)送受信完了後、PC電源断を有効にする", &O::PowerOff, true},
      {"(共通)DSR信号と併用し処理を行う", &O::UseDsr, true},
      {"(共通)回線ﾁｪｯｸを行わない(Y:ｲﾝﾀｰﾘﾝｸ用ｸﾛｽｹｰﾌﾞﾙ)", &O::NoLineCheck, true},
      {"(受信)受信したﾃﾞｰﾀをﾌﾟﾛｸﾞﾗﾑ番号毎に分割する", &O::SplitReceived, true},
      {"(受信)受信中止でもそれまでに受信したﾃﾞｰﾀは保存する", &O::KeepAbortedReceive, true},
      {"(送信)ﾌﾟﾛｸﾞﾗﾑ番号を選択して送信を行う(DNC運転は除く)", &O::SelectSend, true},
      {"(送信)送信ﾃﾞｰﾀ内のｽﾍﾟｰｽは送信しない", &O::NoSpaceSend, true},
      {"(送信)ﾃﾞｰﾀの注釈(；か’)以降も送信を行う", &O::SendAfterComment, true},
      {"(送信)ﾃｰﾌﾟﾊﾟﾝﾁｬを使用する場合に完了信号を出力する", &O::PunchEndSignal, true},
      {"(送信)送信開始時に改行コードを送信しない", &O::NoStartLineEnd, true},
      {"(送信)送り速度Ｆの小数点送信項目を有効にする", &O::FDecimalItem, true},
      {"(送信)ｼｰｹﾝｽ番号送信項目を有効にする", &O::SeqNumberItem, true},
      {"(DNC )DNC通信でﾚﾍﾞﾙ0以外のM02(M30)はM99として処理する", &O::DncM02AsM99, true},
      {"(編集)編集時,FK1で補完機能を有効にする", &O::F1Completion, true},
      {"(編集)ﾀｲﾄﾙはﾌﾙﾊﾟｽ名で表示/Y:ﾌｧｲﾙ名のみ表示", &O::TitleFileNameOnly, true},
  }};
  return rows;
}

std::string optionRowKey(const OptionRow& row) {
  std::string caption = row.caption;
  // The width is counted in CP932 bytes, not UTF-8: a half-width katakana is one byte there but
  // three in UTF-8. Example: a 30-byte switch caption gets 23 blanks and then "(Y/N)".
  const size_t bytes = cp932::toCp932(caption).size();
  const size_t width = row.isSwitch ? kSwitchCaptionBytes : kKeyBytes;
  // A caption already at or over the width gets no blanks, so its key comes out longer.
  if (bytes < width) caption.append(width - bytes, ' ');
  if (row.isSwitch) caption += "(Y/N)";
  return caption;
}

std::vector<std::string> optionRowValues(const TOptionValues& o) {
  std::vector<std::string> values;
  for (const OptionRow& r : optionRows()) values.push_back(o.*r.member);
  return values;
}

void applyOptionRowValues(TOptionValues& o, const std::vector<std::string>& values) {
  const auto& rows = optionRows();
  // Only the rows that have a value change; extra values are ignored.
  for (size_t i = 0; i < rows.size() && i < values.size(); ++i) o.*rows[i].member = values[i];
}

}  // namespace config
