/*
 * Reads the program's command-line parameters one by one into a CommandLineResult, emitting a step
 * for each message, overwrite question, document to open or joined-send part. A CommandLineReader
 * keeps the data folder, a pending question and whether a document was opened. Each next() call
 * reads until a parameter yields a step, and an overwrite question needs answer() before the
 * following next(). readCommandLine drives the reader and shows each prompt through a callback.
 * The remaining functions rebuild the joined send file, normalising each appended part's line ends
 * to CR LF and rewriting the whole file atomically.
 */
#include "config/command_line.h"

#include <climits>
#include <filesystem>

#include "util/atomic_file.h"
#include "util/cp932.h"
#include "util/program_folder.h"
#include "util/regular_file.h"
#include "util/text_search.h"

namespace config {

namespace {

// For example i 3 gives "S03=" and i 10 gives "S10="; i must stay within 0..99.
std::string partKey(int i) {
  std::string key = "S00=";
  key[1] = static_cast<char>('0' + i / 10);
  key[2] = static_cast<char>('0' + i % 10);
  return key;
}

// The keys that make a parameter without a folder part a key parameter rather than a file.
bool holdsKey(const std::string& upper) {
  // Matching is by substring of the upper-cased text, so "/SEND" counts as a key through "END".
  static const char* const kKeys[] = {"END", "N=", "S=", "R=", "SE=Y"};
  for (const char* k : kKeys)
    if (upper.find(k) != std::string::npos) return true;
  for (int i = 1; i <= 10; ++i)
    if (upper.find(partKey(i)) != std::string::npos) return true;
  return false;
}

// A decimal integer with an optional sign and nothing else.
std::optional<int> decimalInteger(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  // Only one leading sign is taken; a lone sign is rejected by the next line.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
    // The limit is INT_MAX + 1 so that "-2147483648" still passes; the long long cannot overflow
    // with this early stop.
    if (v > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
  }
  if (negative) v = -v;
  // After the sign is applied, "2147483648" is rejected and "-2147483648" is kept.
  if (v > INT_MAX || v < INT_MIN) return std::nullopt;
  return static_cast<int>(v);
}

// An empty folder leaves the name relative, and a trailing "/" is not doubled.
std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// A "/" or a "\" in the value. A name that is no UTF-8 is the file system's bytes, for a name copied
// from a Windows machine code page 932: there the second byte of a double-byte character (ソ is
// 83 5C) is no separator.
bool namesAFolder(std::string_view value) {
  if (cp932::isUtf8(value)) return value.find_first_of("/\\") != std::string_view::npos;
  // A positive start of the file name means some folder part precedes it.
  return cp932::fileNameStart(value) > 0;
}

}  // namespace

// Positions found in the upper-cased copy are applied to raw, which relies on upperAscii keeping
// byte positions. Only the first occurrence is removed, together with one "/" directly before it,
// e.g. "/s=prog.nc" with "S=" gives "prog.nc".
std::optional<std::string> commandLineKeyValue(std::string_view raw, std::string_view key) {
  const std::string upper = text::upperAscii(raw);
  const std::size_t pos = upper.find(key);
  if (pos == std::string::npos) return std::nullopt;
  std::string value(raw);
  value.erase(pos, key.size());
  if (pos > 0 && value[pos - 1] == '/') value.erase(pos - 1, 1);
  return value;
}

bool isPlainPathParameter(std::string_view raw) {
  // Windows-style: a drive and a folder separator.
  if (raw.find('\\') != std::string_view::npos && raw.find(':') != std::string_view::npos) return true;
  // Otherwise only a leading "/" can make a path.
  if (raw.empty() || raw[0] != '/') return false;
  // "/home/u/SEND.nc" is a path; "/END", "/SEND" and "/n=3" are keys.
  return raw.find('/', 1) != std::string_view::npos || !holdsKey(text::upperAscii(raw));
}

// The data folder starts at the context's and then moves with each file loaded.
CommandLineReader::CommandLineReader(std::vector<std::string> args, CommandLineContext context)
    : args_(std::move(args)), context_(std::move(context)) {
  result_.DataFolder = context_.DataFolder;
}

bool CommandLineReader::exists(const std::string& path) const {
  // The context's check replaces the file-system test when it is given; the error_code form keeps
  // the fallback from throwing.
  if (context_.isRegularFile) return context_.isRegularFile(path);
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Loading a file into the main editor makes its folder the data folder.
void CommandLineReader::loaded(const std::string& path) {
  // "/x.nc" gives "/", while a path with no slash leaves the data folder unchanged.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  result_.DataFolder = slash == 0 ? "/" : path.substr(0, slash);
}

Prompt CommandLineReader::message(std::string text) const {
  return Prompt::dialog(DialogType::Error, std::move(text), PromptButtons::Yes)
      .at(context_.MainLeft + 50, context_.MainTop + 50);
}

CommandLineStep CommandLineReader::emitStep(CommandLineStep step) {
  result_.Steps.push_back(step);
  return step;
}

// A bare name is resolved against the current data folder, which earlier parameters may already
// have moved.
std::string CommandLineReader::fileNameOf(const std::string& raw, std::string_view key) const {
  std::string value = commandLineKeyValue(raw, key).value_or("");
  if (!namesAFolder(value)) return joinPath(result_.DataFolder, value);
  return value;
}

// Checks run in a fixed order: joined-send parts, SE=Y, a plain path, S=, R=, then END and N=. A
// parameter that yields a step stops there, so END or N= in the same parameter is not read.
std::optional<CommandLineStep> CommandLineReader::readParameter(const std::string& raw) {
  const std::string upper = text::upperAscii(raw);
  auto has = [&](std::string_view key) { return upper.find(key) != std::string::npos; };
  // A missing send file clears the send request and marks the request as failed.
  auto missingSend = [&] {
    result_.SendRequest = 'N';
    result_.RequestFailed = true;
    return emitStep({CommandLineStepKind::Message,
                 {},
                 message("送信ﾃﾞｰﾀ\n" + result_.TransferFile + "が見つかりません｡")});
  };

  // A part of the joined send: the last part key of the parameter names the file.
  if (!requested()) {
    bool part = false;
    // Every part key found rewrites TransferFile, so the highest-numbered key in the parameter
    // names the file.
    for (int i = 1; i <= 10; ++i) {
      const std::string key = partKey(i);
      if (!has(key)) continue;
      part = true;
      result_.TransferFile = fileNameOf(raw, key);
    }
    if (part) {
      if (!exists(result_.TransferFile)) return missingSend();
      // The part's folder becomes the data folder for the bare names that follow.
      result_.JoinedParts.push_back(result_.TransferFile);
      loaded(result_.TransferFile);
      return emitStep({CommandLineStepKind::JoinPart, result_.TransferFile, {}});
    }
  }

  if (!requested() && has("SE=Y")) {
    result_.TransferAsked = true;
    // SE=Y names no file; it sends the joined file that the context gives.
    result_.TransferFile = context_.JoinedSendFile;
    if (!exists(result_.TransferFile)) return missingSend();
    result_.SendRequest = 'Y';
    result_.DocumentFile = result_.TransferFile;
    loaded(result_.TransferFile);
    return emitStep({CommandLineStepKind::OpenDocument, result_.TransferFile, {}});
  }

  // A document to open. Once a send or receive is requested, its file stays the one that is sent
  // or received into, so a later path opens nothing.
  if (isPlainPathParameter(raw) && !has("S=") && !has("R=") && !openedFromCommandLine_ && !requested()) {
    result_.TransferFile = raw;
    if (!exists(raw))
      return emitStep({CommandLineStepKind::Message, {}, message("呼出ﾃﾞｰﾀ\n" + raw + "が見つかりません｡")});
    openedFromCommandLine_ = true;
    result_.DocumentFile = raw;
    loaded(raw);
    return emitStep({CommandLineStepKind::OpenPlainPath, raw, {}});
  }

  if (!requested() && has("S=")) {
    result_.TransferAsked = true;
    result_.TransferFile = fileNameOf(raw, "S=");
    if (!exists(result_.TransferFile)) return missingSend();
    result_.SendRequest = 'Y';
    result_.DocumentFile = result_.TransferFile;
    loaded(result_.TransferFile);
    return emitStep({CommandLineStepKind::OpenDocument, result_.TransferFile, {}});
  }

  if (!requested() && has("R=")) {
    result_.TransferAsked = true;
    result_.TransferFile = fileNameOf(raw, "R=");
    // A receive into a file that does not exist yet is requested at once, with no step.
    if (!exists(result_.TransferFile)) {
      result_.ReceiveRequest = 'Y';
      return std::nullopt;
    }
    // The answer comes through answer(), or is taken as No by the next next() call.
    questionPending_ = true;
    Prompt ask = Prompt::dialog(DialogType::Warning,
                                "すでに" + result_.TransferFile + "が有ります｡\n" + "上書きしますか？",
                                PromptButtons::YesNo)
                     .at(context_.MainLeft + 50, context_.MainTop + 50);
    return emitStep({CommandLineStepKind::OverwriteQuestion, {}, std::move(ask)});
  }

  // Only a short parameter closes the program: "/END" is 4 bytes, while "/SEND" is 5 and does not.
  if (has("END") && cp932::toCp932(raw).size() <= 4) result_.CloseAfterTransfer = true;
  if (has("N=")) {
    const std::string value = commandLineKeyValue(raw, "N=").value_or("");
    const std::optional<int> n = decimalInteger(value);
    // Only set numbers 1..12 are taken; "0", "x" or an empty value gives the message.
    if (n && *n >= 1 && *n <= 12) {
      result_.SetNo = *n;
    } else {
      // Also a value that is no number: the message, and the rest of the line is still read.
      result_.RequestFailed = true;
      return emitStep({CommandLineStepKind::Message, {}, message("通信設定番号\n" + value + "は存在しません｡")});
    }
  }
  return std::nullopt;
}

void CommandLineReader::answer(int id) {
  // An answer without a pending question is ignored, so a repeated call changes nothing.
  if (!questionPending_) return;
  questionPending_ = false;
  result_.ReceiveRequest = id == IDYES ? 'Y' : 'N';
  if (id != IDYES) result_.RequestFailed = true;
  // The answer is recorded on the latest overwrite question in the step list.
  for (auto it = result_.Steps.rbegin(); it != result_.Steps.rend(); ++it) {
    if (it->kind == CommandLineStepKind::OverwriteQuestion) {
      it->answer = id;
      break;
    }
  }
}

std::optional<CommandLineStep> CommandLineReader::next() {
  // A question left unanswered overwrites nothing.
  if (questionPending_) answer(IDNO);
  while (nextArg_ < args_.size()) {
    if (auto step = readParameter(args_[nextArg_++])) return step;
  }
  // Reset only once every argument is read, so one reading opens at most one plain path.
  openedFromCommandLine_ = false;
  return std::nullopt;
}

CommandLineResult readCommandLine(const std::vector<std::string>& args, const CommandLineContext& context,
                                  const std::function<int(const Prompt&)>& show) {
  CommandLineReader reader(args, context);
  while (auto step = reader.next()) {
    if (step->kind == CommandLineStepKind::Message) {
      if (show) show(step->prompt);
    } else if (step->kind == CommandLineStepKind::OverwriteQuestion) {
      // Without a callback the question counts as No, so nothing is overwritten.
      reader.answer(show ? show(step->prompt) : IDNO);
    }
  }
  return reader.result();
}

std::string joinedSendFilePath() { return programFile(".tmp"); }

// Each CR, LF or CR LF ends a line, e.g. "A\rB\r\nC" gives "A\r\nB\r\nC\r\n"; a final line without
// an ending gets one, and empty input stays empty.
std::string joinedSendLines(std::string_view bytes) {
  std::string out;
  // Reserves the input plus about one extra byte per 16 for added CRs.
  out.reserve(bytes.size() + bytes.size() / 16 + 2);
  std::size_t start = 0;
  const std::size_t n = bytes.size();
  while (start < n) {
    std::size_t end = start;
    while (end < n && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    out.append(bytes.substr(start, end - start));
    out += "\r\n";
    // A CR directly followed by LF counts as one line end, not two.
    if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return out;
}

bool emptyJoinedSendFile(const std::string& joinedPath, std::string* error) {
  // Empties the file by writing it as zero bytes, creating it if needed.
  return writeFileAtomically(joinedPath, std::string_view(), error);
}

bool appendToJoinedSendFile(const std::string& joinedPath, std::string_view cp932Text, std::string* error) {
  std::string bytes;
  std::error_code ec;
  // A joined file that does not exist yet starts empty; a read failure stops before anything is
  // written.
  if (std::filesystem::exists(joinedPath, ec) && !readRegularFile(joinedPath, bytes, error)) return false;
  bytes += joinedSendLines(cp932Text);
  return writeFileAtomically(joinedPath, bytes, error);
}

bool appendJoinedSendPart(const std::string& joinedPath, const std::string& partPath, std::string* error) {
  std::string part;
  // A part that cannot be read leaves the joined file unchanged.
  if (!readRegularFile(partPath, part, error)) return false;
  return appendToJoinedSendFile(joinedPath, part, error);
}

}  // namespace config
