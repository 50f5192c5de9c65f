#pragma once
// The serial port of a transfer: its set-up for the direction of the transfer, the queue counts,
// and the byte reader and writer that code every byte and honour the NC's pause code and lines.
#include <cstdint>
#include <string>
#include <string_view>

#include "comm/serial_line.h"
#include "comm/transfer_host.h"
#include "comm/transfer_params.h"
#include "comm/transfer_state.h"
#include "config/options.h"

// The options and set values that the byte reader and writer consult, taken when the port is set up.
struct CodecOptions {
  bool Dc3Is93 = false;      // pause byte 0x93, else 0x13
  bool NoSpaceSend = false;  // blanks are never written
  bool NoLineCheck = false;  // no CD check
  bool UseDsr = false;       // DSR off stops the transfer
  int SendStartSignal = 0;   // the current set's: 0 = the send waits for the NC's start signal
  bool IgnoreNcStop = false; // the NC's stop codes are ignored: a CAN outside a pause is dropped

  static CodecOptions From(const TOptionValues& options, const TCommSetting& set);
};

// The one port of the process.
struct TCommPort {
  static constexpr uint32_t MS_CTS_ON = 0x10;
  static constexpr uint32_t MS_DSR_ON = 0x20;
  static constexpr uint32_t MS_RLSD_ON = 0x80;

  LineSettings Dcb;          // the line settings last built for the port
  uint32_t ModemStatus = 0;  // last modem status read (MS_* bits)
};

class TCommEngine {
 public:
  TCommEngine(SerialLine& line, TransferHost& host, TTransferState& state);

  // TMainForm::OpenCommPort: kind 1 send (DNC too), 2 receive. Takes the snapshot of `set` for the
  // direction, opens and configures the port, and with the automatic port switch writes the
  // selection number. False after any failure, whose message has been shown and whose log line
  // written; the port may then still be open (the caller's ending closes it).
  bool OpenCommPort(int kind, const TCommSetting& set, const TOptionValues& options);
  // The same for the current set and the program's options.
  bool OpenCommPort(int kind);
  // Closes the port (every transfer ending does).
  void CloseCommPort();
  bool IsOpen() const { return line_.isOpen(); }

  // The line can bring no more bytes: it hung up with nothing left to read, or a read failed.
  // A wait for the NC must end then instead of waiting for ever.
  bool LineLost();

  // Bytes waiting in the input queue / still to leave the output queue; 0 when the port cannot be
  // asked.
  unsigned GetInQueueCount();
  int GetOutQueueCount();
  // The input-queue size in use: 1024 after the first successful open.
  unsigned GetInQueueSize() const { return static_cast<unsigned>(InQueueSize); }

  // TMainForm::ReadCommByte: one byte read and decoded by the transfer's code; the control bytes
  // (DC1, ENQ, the pause byte, NUL, DC2, DC4, CAN) come back unchanged and leave the code
  // detection alone. 0 when no byte could be read. Callers call it when input is waiting.
  uint8_t ReadCommByte();
  // The byte that the last read took from the line, before it was decoded.
  uint8_t LastByteRead() const { return lastRead_; }
  // The last read took an EIA byte without its parity: it reads as 0 like blank tape, but it is a
  // damaged byte and no part of the program.
  bool LastByteDamaged() const { return lastDamaged_; }

  // TMainForm::WriteCommByte: true = stop (the caller takes its abort ending), false = go on (the
  // byte was written, or it is one that is never written). On a port that is not open it writes
  // nothing and returns false.
  bool WriteCommByte(uint8_t ch);
  // The same for a flow-control or end byte of the program's own (the pause byte, DC1, DC4): in EIA
  // it goes out as itself, also the pause byte 0x93, which no data byte may put on the line.
  bool WriteControlByte(uint8_t ch);

  // A write group of a send (a line's data, its line end, a feed): on a line that reports no output
  // queue the bytes that WriteCommByte accepts are held and written together when the group ends,
  // one system call instead of one a byte. The NC's pause and stop are looked for before every
  // write, and a stop drops what is not yet written. ReleaseOutput gives true for a stop, as
  // WriteCommByte does; DropOutput ends the group without writing.
  void HoldOutput() { ++holdDepth_; }
  bool ReleaseOutput();
  void DropOutput();

  // The pause byte of the options, and whether a received byte is it (with 7 data bits the
  // parity bit of a 0x93 is gone, so only the low seven bits count).
  uint8_t PauseByte() const { return codec::PauseByte(Codec.Dc3Is93); }
  bool IsPauseByte(uint8_t b) const;

  // For a send that waits between two writes (the set's wait after a character): true when it must
  // stop now, as its next write would (the NC's CAN, a pause that ends in a stop, a modem line, the
  // abort request), or when the line went meanwhile (LineLostInPause then says so).
  bool StopWhileWaiting();

  // Waits until input is waiting (output: the line takes a write) or maxMs have passed, events
  // processed meanwhile; a line that cannot be waited on gives a wait of kPollMs.
  void WaitForLine(bool output, int maxMs = kLineWaitMs);

  // Reads the modem lines into CommPort.ModemStatus; false when they cannot be read.
  bool ReadModemStatus();
  // Shows CommPort.ModemStatus in the DSR and CTS lamps.
  void ShowModemLamps();

  // Appends one log line (UTF-8 text beginning with two blanks and ending with "\n").
  void Log(std::string_view text) { state_.AddLog(host_.now(), text); }

  SerialLine& line() { return line_; }
  TransferHost& host() { return host_; }
  TTransferState& state() { return state_; }

  TCommPort CommPort;
  TTransferParams TransferParams;
  CodecOptions Codec;
  int InQueueSize = 0;
  int OutQueueSize = 0;
  // The line refused a byte for good (its write failed) since the port was last set up, so the
  // stop that WriteCommByte reported was a line failure, not the NC's or the operator's.
  bool LineWriteFailed = false;
  // A read failed since the port was last set up.
  bool LineReadFailed = false;
  // The line went (its read failed, or it hung up with nothing left to read) while the writer
  // waited for the NC's DC1 or the send waited after a character, so the stop that WriteCommByte
  // or StopWhileWaiting reported was the line's.
  bool LineLostInPause = false;

  // How long a wait sleeps between two looks at the port, in milliseconds.
  static constexpr int kPollMs = 1;
  // The longest wait on the port before the abort request is looked at again.
  static constexpr int kLineWaitMs = 100;
  static constexpr int kShortDrainWaits = 4;
  // A writer that reads the NC's pending input processes events after this many bytes.
  static constexpr int kBytesPerPump = 64;
  // The most bytes a write group holds before it writes them.
  static constexpr size_t kHeldBytesMax = 512;

 private:
  bool SetUp(int kind, const TCommSetting& set, const TOptionValues& options);
  bool Fail(const std::string& message, std::string_view logText);
  bool ReadOne(uint8_t& out);
  bool WriteByte(uint8_t ch, bool control);
  bool PutBytes(const uint8_t* bytes, size_t count, bool lookAtNc);
  bool HonourPause();
  bool CheckLines();
  bool WaitForDrain();
  bool Holding() const { return holdDepth_ > 0 && holdable_ && state_.Kind == kind::Send; }
  bool WriteHeld();
  bool MustStop();

  SerialLine& line_;
  TransferHost& host_;
  TTransferState& state_;
  int holdDepth_ = 0;
  bool holdable_ = false;  // the open line reports no output queue
  std::string held_;
  uint8_t lastRead_ = 0;
  bool lastDamaged_ = false;
};
