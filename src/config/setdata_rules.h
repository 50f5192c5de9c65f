#pragma once
// The rules of the setting-set dialog that do not need a window: the wait-time check, the values a
// tape reader or tape punch forces, what a save writes, the key filters and the test mail's texts.
#include <ctime>
#include <string>

#include "config/comm_setting.h"
#include "util/mail.h"

namespace config {

// Speed item 6: the tape reader (receive) and the tape punch (send).
inline constexpr int kDeviceSpeed = 6;
// Code items that show the data length and parity boxes.
inline constexpr int kFreeReadCode = 4;
inline constexpr int kFreeSendCode = 3;

enum class WaitTimeCheck { Ok, Empty, Invalid };
// The wait time in milliseconds: decimal digits only, 0 to 2147483647.
WaitTimeCheck parseWaitTime(const std::string& text, int& ms);
inline constexpr const char* kWaitTimeCaption = "確認";
inline constexpr const char* kWaitTimeText = "ｳｪｲﾄﾀｲﾑは0～2147483647の数字で入力して下さい｡";

// The values a device forces whatever its disabled boxes show: with the tape reader the receive
// code, stop bits, "O" conversion, spaces, start signal, buffer and line end; otherwise the reader's
// start signal is off. With the tape punch the send start signal and buffer; otherwise no feed.
void applyDeviceValues(TCommSetting& set);

// Writes set n as the dialog saves it, after the device values: the font and position groups only
// when the font box is ticked ("Pos Chg" then follows set.OwnPosition); with shown, only the keys
// the user changed from it (writeCommSetting). False when the file cannot be written.
bool saveSetdata(const std::string& settingPath, int n, TCommSetting set, bool fontBoxTicked,
                 TCommSetting* shown = nullptr, std::string* error = nullptr);

// Key filters of the dialog's fields.
bool isWaitTimeKey(char32_t c);
bool isSwitchKey(char32_t c);
// Characters that a folder name cannot hold here ("/" separates folders and is accepted).
bool isRefusedFolderKey(char32_t c);
inline constexpr const char* kFolderKeyCaption = "確認";
inline constexpr const char* kFolderKeyText = "この文字はﾌｫﾙﾀﾞ名に使えません｡\n/,;*?<>|";

// Fields whose text the save refuses while it holds a character that code page 932 lacks: the skip
// text would match the "?" that such a character becomes, the mail address would name another
// mailbox.
inline constexpr const char* kSkipTextField = "送信しない文字列";
inline constexpr const char* kMailAddressField = "ﾒｰﾙｱﾄﾞﾚｽ";
inline constexpr const char* kMissingCharacterCaption = "確認";
// "この文字は" + field + "に使えません｡\n" + the characters + "\n(Shift-JISで表せない文字です)"
std::string missingCharacterText(const std::string& field, const std::string& characters);

// [SetdataPos] "DirPath": what the dialog shows back at its close. Default the home folder (for the
// drive "C:"), at most 199 bytes of the file's encoding, cut between characters.
std::string readSetdataDirPath(const std::string& iniPath);

// The test mail.
// Not empty, holds "@" and no character that code page 932 lacks.
bool isTestMailAddress(const std::string& address);
inline constexpr const char* kTestMailCaption = "ﾃｽﾄ送信";
inline constexpr const char* kTestMailAddressText = "ﾒｰﾙｱﾄﾞﾚｽ確認";
// "yyyy/MM/dd H:mm:ss" + "\nﾃｽﾄ送信" (UTF-8).
std::string testMailBody(const std::tm& now);
// What the dialog shows when the sending has ended.
std::string testMailResultText(mail::Result r);

// The close question of the dialog.
inline constexpr const char* kSetdataCaption = "通信設定";
inline constexpr const char* kSetdataCloseQuestion = "通信設定が変更されています｡\n保存せずに終了しますか？";

}  // namespace config
