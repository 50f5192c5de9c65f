#include "comm/comm_engine.h"

#include <algorithm>
#include <cstring>

#include "comm/auto_select.h"
#include "config/serial_ports.h"
#include "util/prompts.h"

namespace {

const char* const kAppTitle = "TesvoV3";

// The plain message box of the port set-up: the application's title and an OK button.
void Message(const std::string& text) { prompts().show(Prompt::box(kAppTitle, text, PromptButtons::Ok)); }

uint32_t StatusWord(const ModemStatus& ms) {
  return (ms.cts ? TCommPort::MS_CTS_ON : 0u) | (ms.dsr ? TCommPort::MS_DSR_ON : 0u) |
         (ms.cd ? TCommPort::MS_RLSD_ON : 0u);
}

// A raw write of the port-switch number that the line refused for good.
struct SwitchWriteFailed {};

}  // namespace

CodecOptions CodecOptions::From(const TOptionValues& options, const TCommSetting& set) {
  CodecOptions c;
  c.Dc3Is93 = switchIsY(options.Dc3Is93);
  c.NoSpaceSend = switchIsY(options.NoSpaceSend);
  c.NoLineCheck = switchIsY(options.NoLineCheck);
  c.UseDsr = switchIsY(options.UseDsr);
  c.SendStartSignal = set.SendStartSignal;
  c.IgnoreNcStop = options.IgnoreNcStop != "N";
  return c;
}

TCommEngine::TCommEngine(SerialLine& line, TransferHost& host, TTransferState& state)
    : line_(line), host_(host), state_(state) {}

// ---------------------------------------------------------------- port set-up

bool TCommEngine::OpenCommPort(int kind) {
  return OpenCommPort(kind, config::currentCommSetting(), OptionValues);
}

bool TCommEngine::OpenCommPort(int kind, const TCommSetting& set, const TOptionValues& options) {
  state_.SendPrepared = false;
  held_.clear();
  holdDepth_ = 0;
  LineWriteFailed = false;
  LineReadFailed = false;
  LineLostInPause = false;
  TransferParams.Take(set, kind);
  Codec = CodecOptions::From(options, set);
  try {
    return SetUp(kind, set, options);
  } catch (...) {
    state_.RawOnce = false;
    return Fail("通信ｴﾗｰ!!", "  通信ｴﾗｰ（その他）の為中止\n");
  }
}

bool TCommEngine::Fail(const std::string& message, std::string_view logText) {
  Message(message);
  Log(logText);
  return false;
}

bool TCommEngine::SetUp(int kind, const TCommSetting& set, const TOptionValues& options) {
  const bool receive = kind == 2;
  const std::string& name = TransferParams.PortName;

  // Every ending closes the port; one left open would make the exclusive open fail.
  if (line_.isOpen()) line_.close();
  const bool portSet = !name.empty() && name != config::kNoPortItem;
  if (!portSet || !line_.open(name)) {
    // A port is named by its device path here, so any port that is set is one that did not open.
    if (portSet) {
      const int err = line_.openError();
      Message(name + "の通信ﾎﾟｰﾄが開きません｡!!" + (err != 0 ? "\n" + std::string(std::strerror(err)) : ""));
      Log("  " + name + "　ﾎﾟｰﾄが開かず中止\n");
    } else {
      Message("通信ﾎﾟｰﾄが未設定です。!!");
      Log("  　通信ﾎﾟｰﾄが未設定の為中止\n");
    }
    return false;
  }
  OutQueueSize = 1024;
  InQueueSize = 1024;
  holdable_ = !line_.reportsOutputQueue();
  Log("  " + name + " ﾎﾟｰﾄｵｰﾌﾟﾝ\n");

  LineSettings dcb = line_.settings();

  static const int kBaud[] = {1200, 2400, 4800, 9600, 14400, 19200, 4800};
  const int speed = TransferParams.Speed;
  if (speed < 0 || speed > 6)
    return Fail("通信設定（速度）を確認してください!!", "  通信速度設定不良の為中止\n");
  dcb.baudRate = kBaud[speed];
  Log(speed == 6 ? std::string("  通信機器で固定4800\n")
                 : "  通信速度は " + std::to_string(kBaud[speed]) + "\n");

  // Data bits and parity by the direction's code.
  const int code = TransferParams.Code;
  enum class Format { Keep, EightNone, SevenEven, Free } format = Format::Keep;
  if (!receive) {
    if (code == 0 || code == 1) format = Format::EightNone;
    else if (code == 2) format = Format::SevenEven;
    else if (code == 3) format = Format::Free;
  } else {
    if (code == 0 || code == 2 || code == 3) format = Format::EightNone;
    else if (code == 1) format = Format::SevenEven;
    else if (code == 4) format = Format::Free;
  }
  switch (format) {
    case Format::EightNone:
      dcb.dataBits = 8;
      dcb.parity = Parity::None;
      Log("  ﾃﾞｰﾀ長8　ﾊﾟﾘﾃｨ無し\n");
      break;
    case Format::SevenEven:
      dcb.dataBits = 7;
      dcb.parity = Parity::Even;
      Log("  ﾃﾞｰﾀ長7　ﾊﾟﾘﾃｨ偶数\n");
      break;
    case Format::Free: {
      const int dataLength = receive ? set.ReadDataBits : set.SendDataBits;
      const int parity = receive ? set.ReadParity : set.SendParity;
      dcb.dataBits = dataLength == 0 ? 7 : 8;
      dcb.parity = parity == 0 ? Parity::None : parity == 1 ? Parity::Even : Parity::Odd;
      Log(std::string(dcb.dataBits == 7 ? "  ﾃﾞｰﾀ長7　" : "  ﾃﾞｰﾀ長8　") +
          (parity == 0 ? "ﾊﾟﾘﾃｨ無し\n" : parity == 1 ? "ﾊﾟﾘﾃｨ偶数\n" : "ﾊﾟﾘﾃｨ奇数\n"));
      break;
    }
    case Format::Keep: break;
  }

  const int stop = TransferParams.StopBits;
  if (stop == 0) {
    dcb.stopBits = StopBits::One;
    Log("  ｽﾄｯﾌﾟﾋﾞｯﾄ1\n");
  } else if (stop == 1) {
    dcb.stopBits = StopBits::Two;
    Log("  ｽﾄｯﾌﾟﾋﾞｯﾄ2\n");
  } else {
    dcb.stopBits = StopBits::OnePointFive;
    Log("  ｽﾄｯﾌﾟﾋﾞｯﾄ1.5\n");
  }

  // The tape punch and reader run at a fixed format.
  if (speed == 6) {
    dcb.dataBits = 8;
    dcb.parity = Parity::None;
    dcb.stopBits = StopBits::Two;
    Log("  通信機器選択の為以下に固定\n");
    Log("  ﾃﾞｰﾀ長8　ﾊﾟﾘﾃｨ無し　ｽﾄｯﾌﾟﾋﾞｯﾄ2\n");
  }

  // Flow control.
  if (!receive) Log("  通信ﾌﾟﾛﾄｺﾙ標準\n");
  dcb.xoffChar = PauseByte();
  Log(Codec.Dc3Is93 ? "  一時停止ｺｰﾄﾞ0x93\n" : "  一時停止ｺｰﾄﾞ0x13\n");
  dcb.xonChar = ctl::DC1;
  Log("  開始ｺｰﾄﾞ0x11\n");
  int xonLim = 0, xoffLim = 0;
  if (receive ? ReceiveBufferLimits(TransferParams.BufferIndex, xonLim, xoffLim)
              : SendBufferLimits(TransferParams.BufferIndex, xonLim, xoffLim)) {
    dcb.xonLim = xonLim;
    dcb.xoffLim = xoffLim;
  }
  if (!receive) {
    // The driver does no XON/XOFF on a send: the byte writer watches for the pause code itself.
    dcb.inX = false;
    dcb.outX = false;
    dcb.nullStrip = true;
    dcb.ctsFlow = false;
  } else {
    dcb.inX = true;
    // Nothing the NC sends may hold the program's own pause, resume and closing DC4: the receive
    // passes the NC's DC1 and DC3 over itself where they are no data.
    dcb.outX = false;
    // The receive passes tape feed over itself and must see the feed after the closing "%", also
    // on a line that a send set up before.
    dcb.nullStrip = false;
    dcb.ctsFlow = false;
    dcb.dtr = LineControl::Handshake;
    dcb.rts = LineControl::Handshake;
  }
  if (TransferParams.FlowControl == 1) {
    dcb.inX = false;
    dcb.outX = false;
    dcb.ctsFlow = true;
    dcb.rts = LineControl::Handshake;
  }

  if (switchIsY(options.DtrAlwaysOn)) {
    line_.setDtr(true);
    line_.setRts(true);
    Log("  DTR信号を常にONに設定\n");
  }
  const bool autoSwitch = switchIsY(options.AutoPortSwitch);
  if (autoSwitch) {
    dcb.dtr = LineControl::On;
    dcb.rts = LineControl::On;
    Log("  ﾎﾟｰﾄ自動選択の為､DTR､RTSを常にＯＮに設定\n");
  }

  // A read waits at most 3 s for its first byte; the time-outs travel with the line settings.
  dcb.readTimeoutMs = 3000;
  CommPort.Dcb = dcb;
  if (!line_.applySettings(dcb)) return Fail("通信設定ｴﾗｰ!!", "  通信設定が不良の為中止\n");
  Log("  通信設定完了\n");
  Log("  通信ﾀｲﾑｱｳﾄ設定取得完了\n");
  Log("  通信ﾀｲﾑｱｳﾄ設定完了\n");

  line_.setQueueSizes(InQueueSize, OutQueueSize);
  if (!line_.purge()) return Fail("回線初期化ｴﾗｰ!!", "  通信回線初期化ｴﾗｰの為中止\n");
  Log("  通信回線初期化完了\n");

  if (ReadModemStatus()) ShowModemLamps();

  if (!autoSwitch) return true;
  SavedMainBounds = host_.mainWindowBounds();
  std::optional<std::string> number = host_.askAutoSelectNumber();
  if (number) AutoSelectNumber = *number;
  if (!number || AutoSelectNumber.empty()) {
    const TWindowBounds main = host_.mainWindowBounds();
    LastAnswer = prompts().show(
        Prompt::dialog(DialogType::Error, "自動選択番号の入力が間違っています｡\n通信を一旦中止します｡",
                       PromptButtons::Ok)
            .at(main.Left + 50, main.Top + 50));
    Log("  自動選択番号の入力不良の為中止\n");
    return false;
  }
  for (char c : AutoSelectNumber) {
    if (c == '-') {
      host_.sleepMs(3000);
      continue;
    }
    state_.RawOnce = true;
    if (WriteCommByte(static_cast<uint8_t>(c))) throw SwitchWriteFailed{};
  }
  state_.RawOnce = false;
  host_.sleepMs(3000);
  return true;
}

void TCommEngine::CloseCommPort() {
  held_.clear();
  holdDepth_ = 0;
  if (line_.isOpen()) line_.close();
}

bool TCommEngine::LineLost() {
  if (!line_.isOpen()) return false;
  if (LineReadFailed) return true;
  return line_.hungUp() && line_.inQueueCount() == 0;
}

unsigned TCommEngine::GetInQueueCount() {
  if (!line_.isOpen()) return 0;
  return static_cast<unsigned>(line_.inQueueCount());
}

int TCommEngine::GetOutQueueCount() {
  if (!line_.isOpen()) return 0;
  return static_cast<int>(line_.outQueueCount());
}

bool TCommEngine::ReadModemStatus() {
  ModemStatus ms;
  if (!line_.isOpen() || !line_.modemStatus(ms)) return false;
  CommPort.ModemStatus = StatusWord(ms);
  return true;
}

void TCommEngine::ShowModemLamps() {
  host_.setDsrLamp((CommPort.ModemStatus & TCommPort::MS_DSR_ON) ? LampColor::Blue : LampColor::Red);
  host_.setCtsLamp((CommPort.ModemStatus & TCommPort::MS_CTS_ON) ? " ●" : " ○");
}

void TCommEngine::WaitForLine(bool output, int maxMs) {
  if (!output && line_.inputBuffered()) return;  // the descriptor would not wake for it
  const int fd = line_.isOpen() ? line_.waitHandle() : -1;
  if (fd >= 0) host_.waitForHandle(fd, output, maxMs);
  else host_.sleepMs(kPollMs);
}

// ---------------------------------------------------------------- byte reader

bool TCommEngine::IsPauseByte(uint8_t b) const {
  const uint8_t p = PauseByte();
  if (b == p) return true;
  return CommPort.Dcb.dataBits == 7 && (b & 0x7F) == (p & 0x7F);
}

bool TCommEngine::ReadOne(uint8_t& out) {
  lastDamaged_ = false;
  if (!line_.isOpen()) return false;
  uint8_t b = 0;
  const long got = line_.read(&b, 1);
  if (got < 0) LineReadFailed = true;
  if (got != 1) return false;
  lastRead_ = b;
  if (b == ctl::DC1 || b == ctl::ENQ || IsPauseByte(b) || b == ctl::NUL || b == ctl::DC2 ||
      b == ctl::DC4 || b == ctl::CAN) {
    out = b;
    return true;
  }
  TCodeMode& mode = state_.CodeMode;
  if (mode.IsNone()) mode = codec::DetectCode(b);
  if (mode.IsIso()) {
    out = codec::IsoDecode(b);
  } else if (mode.IsEia()) {
    out = codec::EiaDecode(b);
    lastDamaged_ = !codec::EiaParityOk(b);
  } else {
    out = b;
  }
  return true;
}

uint8_t TCommEngine::ReadCommByte() {
  uint8_t b = 0;
  return ReadOne(b) ? b : 0;
}

// ---------------------------------------------------------------- byte writer

bool TCommEngine::WriteCommByte(uint8_t ch) { return WriteByte(ch, false); }

bool TCommEngine::WriteControlByte(uint8_t ch) { return WriteByte(ch, true); }

bool TCommEngine::WriteByte(uint8_t ch, bool control) {
  if (!line_.isOpen()) return false;
  if (Codec.NoSpaceSend && ch == ' ') return false;
  if (state_.RawOnce) {
    state_.RawOnce = false;
    return !PutBytes(&ch, 1, false);
  }

  uint8_t out = ch;
  const TCodeMode mode = state_.CodeMode;
  if (mode.IsIso()) {
    out = codec::IsoEncode(ch);
  } else if (mode.IsEia() && !control) {
    if (!codec::EiaEncode(ch, out)) return false;
  }

  // Held bytes are looked at by the NC's pause and the lines when they go onto the line.
  if (Holding()) {
    held_.push_back(static_cast<char>(out));
    return held_.size() >= kHeldBytesMax && WriteHeld();
  }
  if (MustStop()) return true;
  if (!PutBytes(&out, 1, false)) return true;
  return WaitForDrain();
}

// During a receive the waiting bytes are received data and stay in the queue.
bool TCommEngine::MustStop() { return (state_.Kind == kind::Send && HonourPause()) || CheckLines(); }

bool TCommEngine::StopWhileWaiting() {
  if (MustStop()) return true;
  if (!LineLost()) return false;
  LineLostInPause = true;
  return true;
}

bool TCommEngine::ReleaseOutput() {
  if (holdDepth_ > 0 && --holdDepth_ > 0) return false;
  return !held_.empty() && WriteHeld();
}

void TCommEngine::DropOutput() {
  if (holdDepth_ > 0 && --holdDepth_ > 0) return;
  held_.clear();
}

// Writes the held bytes. True when the NC or the operator stopped the send or the line failed
// meanwhile; what was not written then is dropped.
bool TCommEngine::WriteHeld() {
  // What the NC sent meanwhile comes first: its pause holds the rest, its stop drops it.
  const bool stop = !PutBytes(reinterpret_cast<const uint8_t*>(held_.data()), held_.size(), true);
  held_.clear();
  return stop;
}

// Reads what the NC has sent. CAN stops the send whenever it comes: the NC has cancelled and takes
// nothing more (outside a pause not where the NC's stop codes are to be ignored, a line that brings
// stray ones). Any other byte but the pause byte is dropped; the pause byte holds the write until
// DC1 (go on), CAN (stop), the abort request (stop), a modem line that goes off (stop, as outside
// the pause) or the loss of the line (stop: no DC1 can come any more). Only the bytes already
// waiting are read, events are processed now and then, and a failed read ends the look, so an NC
// that keeps talking cannot hold the program here.
bool TCommEngine::HonourPause() {
  unsigned pending = GetInQueueCount();
  int sincePump = 0;
  while (pending > 0) {
    --pending;
    uint8_t b = 0;
    if (!ReadOne(b)) return false;
    if (++sincePump >= kBytesPerPump) {
      sincePump = 0;
      host_.processMessages();
      if (state_.AbortRequested) return true;
    }
    if (b == ctl::CAN && !Codec.IgnoreNcStop) return true;
    if (!IsPauseByte(b)) continue;

    for (bool resumed = false; !resumed;) {
      unsigned n = GetInQueueCount();
      while (n > 0 && !resumed) {
        --n;
        if (!ReadOne(b)) break;
        if (b == ctl::CAN) return true;
        resumed = b == ctl::DC1;
      }
      if (resumed) break;
      // Before the wait: a hung-up line wakes it at once, so it would never sleep.
      if (LineLost()) {
        LineLostInPause = true;
        return true;
      }
      // The lines wake no wait: the bounded wait below makes this look come often enough.
      if (CheckLines()) return true;
      host_.processMessages();
      if (state_.AbortRequested) return true;
      WaitForLine(false);
    }
    pending = GetInQueueCount();
    sincePump = 0;
  }
  return false;
}

// The modem lines, when they can be read: CD off stops a send that waits for the NC's start signal,
// DSR off stops any transfer that uses DSR; the lamps follow the lines.
bool TCommEngine::CheckLines() {
  if (!ReadModemStatus()) return false;
  const uint32_t ms = CommPort.ModemStatus;
  if (!(ms & TCommPort::MS_RLSD_ON) && Codec.SendStartSignal == 0 && state_.Kind == kind::Send &&
      !Codec.NoLineCheck) {
    Log("  回線ﾁｪｯｸ異常の為送信中止\n");
    Log("  ※回線ﾁｪｯｸを行わない:N→Y\n");
    return true;
  }
  const bool dsr = ms & TCommPort::MS_DSR_ON;
  host_.setDsrLamp(dsr ? LampColor::Blue : LampColor::Red);
  if (!dsr && Codec.UseDsr) {
    Log("  DSR信号OFFの為送信中止\n");
    Log("  ※DSR信号を併用処理を行う:Y→N\n");
    return true;
  }
  host_.setCtsLamp((ms & TCommPort::MS_CTS_ON) ? " ●" : " ○");
  return false;
}

// Writes the bytes, retrying while the line does not take them all; with lookAtNc the NC's pause
// and stop are looked for before every write. False when the NC, the operator or a failed line
// stopped it: the bytes not yet written then stay unwritten and the caller must stop.
bool TCommEngine::PutBytes(const uint8_t* bytes, size_t count, bool lookAtNc) {
  size_t done = 0;
  while (done < count) {
    if (lookAtNc && MustStop()) return false;
    const long n = line_.write(bytes + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0) {
      LineWriteFailed = true;
      return false;
    }
    host_.processMessages();
    if (state_.AbortRequested) return false;
    WaitForLine(true);
  }
  return true;
}

bool TCommEngine::WaitForDrain() {
  // A byte takes at most 11 bit times; waiting in steps of that keeps a fast line at its full
  // speed, and polls that grow from a millisecond after a few steps keep a held line from
  // costing CPU.
  const int baud = CommPort.Dcb.baudRate > 0 ? CommPort.Dcb.baudRate : 9600;
  const int byteUs = 11'000'000 / baud;
  for (int waits = 0; GetOutQueueCount() > 0; ++waits) {
    host_.processMessages();
    if (state_.AbortRequested) return true;
    if (waits < kShortDrainWaits) host_.sleepUs(byteUs);
    else host_.sleepMs(std::min(kLineWaitMs, kPollMs << std::min(waits - kShortDrainWaits, 5)));
  }
  return false;
}
