#pragma once
// The main program's small system and text routines, reached through the one instance `Utility`.
// Data texts (ReplaceAll, FormatCharCode, IsCharIn, the mail's address, subject and body) are code
// page 932 bytes; paths are the file system's bytes; FormatByteSize and OsName are UTF-8 UI text.
#include <cstdint>
#include <functional>
#include <string>

#include "util/mail.h"

// The desktop work area in pixels; Right and Bottom lie just outside it.
struct WorkArea {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

class TUtility {
 public:
  // The version text that the file carries in its marker (see file_version_marker.h); "" when the
  // file cannot be read or carries none.
  std::string GetFileVersion(const std::string& file) const;

  // 40 on this system (power-off goes through logind), and OsName := "OS=" + the system's name + " ";
  // -1 and OsName := "" when no name can be found. The caller stores the code in OsCode.
  int GetOsVersion();

  // True when the caller may now ask for the power-off (OsCode 40: logind decides at the request).
  // Other codes give false and shut nothing down here.
  bool EnableShutdownPrivilege() const;

  // A launcher entry for the running program: where 1 on the desktop, 2 in the applications menu
  // (the stand-in for the SendTo folder). Replaces an existing one. False when it could not be written;
  // only a program path that no entry can hold (a name that is no UTF-8) is told to the user, with the
  // name to change, and then an existing entry stays as it is.
  bool CreateShortcut(int where, const std::string& linkName = "TesvoV3") const;
  // The same for the given program path.
  bool CreateShortcut(int where, const std::string& linkName, const std::string& program) const;

  // Builds the message, waits (5,000 ms through the mail settings' sleep) and hands it to sendmail.
  // Callers do not act on the result.
  mail::Result SendMail(const std::string& address, const std::string& subject,
                        const std::string& body);

  // The file's size in bytes; -1 when it cannot be opened for reading or is not a regular file.
  double QueryFileSize(const std::string& path) const;

  bool IsCharNotIn(char ch, const std::string& set) const;
  bool IsCharIn(char ch, const std::string& set) const;

  // Every occurrence of from, left to right, never overlapping, never starting on the trail byte of a
  // double-byte character; case-sensitive. An empty from leaves the text as it is.
  std::string ReplaceAll(const std::string& text, const std::string& from,
                         const std::string& to) const;

  // "(0041)", "(00B1)", "(82A0)": the code of the last complete character of ch; "" when there is none.
  std::string FormatCharCode(const std::string& ch) const;

  // From the provider that the window layer installs; 0,0,0,0 without one.
  WorkArea GetWorkArea() const;

  // "512ﾊﾞｲﾄ", "1.500KB", "1024.000KB", "1.000MB" ... "TB", then "?"; "." as the decimal point.
  std::string FormatByteSize(std::int64_t size) const;

  // Stand-ins for the system services the window layer provides (Qt, D-Bus). Until one is installed
  // the work area is empty, the screen-saver switch does nothing and the power-off reports false.
  void SetWorkAreaProvider(std::function<WorkArea()> provider);
  void SetScreenSaverSwitch(std::function<void(bool active)> fn);
  void SetPowerOffHandler(std::function<bool()> fn);

  // Switches the screen saver off during a transfer (false) and back as it was (true).
  void ScreenSaverActive(bool active);
  // Asks the system to power off; true when the request was accepted.
  bool PowerOff();

  // Program, sender and wait used by SendMail.
  mail::Settings& MailSettings() { return mail_; }

 private:
  std::function<WorkArea()> workArea_;
  std::function<void(bool)> screenSaver_;
  std::function<bool()> powerOff_;
  mail::Settings mail_;
};

extern TUtility Utility;
extern std::string OsName;
extern int OsCode;

// The system's name for OsName from the text of an os-release file (PRETTY_NAME, else NAME);
// "" when it names none.
std::string osNameFromRelease(const std::string& osReleaseText);
