#pragma once
// The main program's command line: files to send (one, or several joined into the joined-send
// file), the file to receive into, the document to open, the setting set and the close after the
// transfer. Read once while the main window is created, before it is shown.
//
// Keys are found anywhere in a parameter, without regard to letter case: "S01=".."S10=" (parts of
// the joined send), "SE=Y" (send the joined file), "S=" (send), "R=" (receive), "END" (close after
// the transfer, only in a parameter of at most four characters) and "N=" (set number). A "/" directly
// before a key belongs to the key ("/S=a.nc", "/n=3"). A value without "/" or "\" names a file in the
// data folder. Any other parameter that is an absolute path ("/home/u/a.nc", or a Windows-style one
// with "\" and ":") is a document to open. "Exists" means "is a regular file".
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/prompts.h"

namespace config {

// What the window must do at one point of the reading, in the order the parameters ask for it.
enum class CommandLineStepKind {
  Message,            // show `prompt` (an error dialog with the single button Yes)
  OverwriteQuestion,  // ask `prompt` (warning, Yes and No) and pass the answer to answer()
  JoinPart,           // clear the editor, load `file` into it (main-editor mode) and append the
                      // editor's lines to the joined-send file (appendToJoinedSendFile)
  OpenDocument,       // load `file` as the document: size panel, save name, title mode 1, recent
                      // files, not modified
  OpenPlainPath,  // the same, after asking to save a modified editor ("ﾃﾞｰﾀ保存") and clearing it
};

struct CommandLineStep {
  CommandLineStepKind kind = CommandLineStepKind::Message;
  std::string file;  // the steps that load a file
  Prompt prompt;     // Message and OverwriteQuestion
  int answer = 0;    // OverwriteQuestion: the answer that was taken (IDYES / IDNO)
};

// What the reading leaves for the window.
struct CommandLineResult {
  char SendRequest = 'N';     // send TransferFile (already the document) at the first idle moment
  char ReceiveRequest = 'N';  // receive into TransferFile at the first idle moment
  std::string TransferFile;   // the file that the last file-naming parameter named ("" none)
  bool CloseAfterTransfer = false;
  bool TransferAsked = false;  // a send or receive parameter ("SE=Y", "S=", "R="), taken or not
  // A send, receive or set that a parameter asked for could not be taken: a missing file to send,
  // an overwrite declined, a set number that does not exist.
  bool RequestFailed = false;
  int SetNo = 0;           // 1..12 from the last valid "N="; 0: keep the set of the main INI file
  std::string DataFolder;  // after the loads (the folder of the last file loaded)
  std::vector<std::string> JoinedParts;  // files appended to the joined-send file, in order
  std::string DocumentFile;              // the last file opened as the document ("" none)
  std::vector<CommandLineStep> Steps;    // everything the window was asked to do, in order
};

struct CommandLineContext {
  std::string DataFolder;      // from the main INI file
  std::string JoinedSendFile;  // joinedSendFilePath(); emptied before the reading
  int MainLeft = 0;            // the main window's bounds from the main INI file; the messages go
  int MainTop = 0;             // to left + 50, top + 50
  // True when the path names a regular file; std::filesystem when not given.
  std::function<bool(const std::string&)> isRegularFile;
};

// Reads the parameters one step at a time, so that the window can carry out each step (load a file,
// show a message, ask) before the next parameter is read:
//
//   CommandLineReader reader(args, context);
//   while (auto step = reader.next()) {
//     ...carry it out; for OverwriteQuestion: reader.answer(prompts().show(step->prompt));
//   }
//   const CommandLineResult& r = reader.result();
class CommandLineReader {
 public:
  // args: the parameters without the program's own path, UTF-8.
  CommandLineReader(std::vector<std::string> args, CommandLineContext context);

  // The next step, or nullopt when every parameter has been read.
  std::optional<CommandLineStep> next();
  // The answer to the last OverwriteQuestion (IDYES receives; anything else, or no answer, does not).
  void answer(int id);
  // The folder that a load really set, when it differs from the folder of the loaded file.
  void setDataFolder(std::string folder) { result_.DataFolder = std::move(folder); }

  const CommandLineResult& result() const { return result_; }

 private:
  std::optional<CommandLineStep> readParameter(const std::string& raw);
  CommandLineStep emitStep(CommandLineStep step);
  Prompt message(std::string text) const;
  std::string fileNameOf(const std::string& raw, std::string_view key) const;
  bool requested() const { return result_.SendRequest == 'Y' || result_.ReceiveRequest == 'Y'; }
  bool exists(const std::string& path) const;
  void loaded(const std::string& path);

  std::vector<std::string> args_;
  CommandLineContext context_;
  CommandLineResult result_;
  std::size_t nextArg_ = 0;
  bool openedFromCommandLine_ = false;
  bool questionPending_ = false;
  int pendingAnswer_ = 0;
};

// Runs the whole reading: messages and questions go to show (the answer to a question is its
// result; without show nothing is shown and questions are answered No). The loading steps are only
// recorded; a window that loads files uses CommandLineReader instead.
CommandLineResult readCommandLine(const std::vector<std::string>& args, const CommandLineContext& context,
                                  const std::function<int(const Prompt&)>& show = {});

// The value of a key as the rules above take it: the key cut out where it was first found in the
// upper-cased parameter, and a "/" directly before it with it. nullopt when the key is absent.
std::optional<std::string> commandLineKeyValue(std::string_view raw, std::string_view key);

// True when the parameter is a document to open by its form (the key tests are the reader's).
bool isPlainPathParameter(std::string_view raw);

// The joined-send file: the program file with the extension ".tmp".
std::string joinedSendFilePath();

// A text's lines, each ending in CR LF (lines end at CR LF, CR or LF; a last line without an end
// counts; an empty text has none). The bytes of each line are copied unchanged.
std::string joinedSendLines(std::string_view bytes);

// Writes the joined-send file empty (at every start, before the parameters are read).
bool emptyJoinedSendFile(const std::string& joinedPath, std::string* error = nullptr);
// Appends the lines of a text (CP932 bytes, e.g. the editor's text after a JoinPart load) to the
// joined-send file, replacing it atomically.
bool appendToJoinedSendFile(const std::string& joinedPath, std::string_view cp932Text,
                            std::string* error = nullptr);
// Appends the lines of a file's own bytes.
bool appendJoinedSendPart(const std::string& joinedPath, const std::string& partPath,
                          std::string* error = nullptr);

}  // namespace config
