#pragma once
// The file that a receive writes. The received chunks go to a temporary file beside the target as
// they arrive; the target is replaced only when the receive keeps its data, so a receive that
// brings nothing leaves an existing file as it was, and one that brings only part of a program can
// be kept beside it instead. A chunk that cannot be written whole is cut back, so what is kept
// always ends at a whole line.
#include <cstdint>
#include <string>
#include <string_view>

class ReceiveFile {
 public:
  ReceiveFile() = default;
  ~ReceiveFile();
  ReceiveFile(const ReceiveFile&) = delete;
  ReceiveFile& operator=(const ReceiveFile&) = delete;

  // Makes the temporary file for target (a symbolic link's file is the one replaced). False (with
  // the system's reason in *error) when target cannot be replaced or no file can be made beside it.
  bool Begin(const std::string& target, std::string* error = nullptr);
  // Makes target, a file of the same folder, the one that Commit replaces and KeepBeside keeps the
  // data beside (a symbolic link there is replaced itself). False (with the reason) when a received
  // program may not take its place (as Begin refuses); the data stays, to be kept beside it.
  bool Retarget(const std::string& target, std::string* error = nullptr);
  // Appends the bytes (whole lines, each ending in CR LF). False (with the reason) when not all could
  // be written; the file then ends at the last line end that was written, never in a cut line.
  bool Append(std::string_view bytes, std::string* error = nullptr);
  // Puts the received data in the target's place. False (with the reason) when it could not; the
  // target is then unchanged and the data can still be read back until Discard.
  // With keepOnFailure, a replace that fails leaves the data in its temporary file, for KeepBeside.
  bool Commit(std::string* error = nullptr, bool keepOnFailure = false);
  // The first length bytes written (at most Size()). False when they could not be read.
  bool ReadBack(uint64_t length, std::string* out) const;
  // Keeps the received data under a name beside the target that no file has yet (target +
  // kIncompleteSuffix, then with ".2", ".3" ... after it; a name too long for the folder keeps only
  // the start of the target's name); the target stays as it was. False (with the reason) when it
  // could not; the data is then dropped.
  bool KeepBeside(std::string* keptPath, std::string* error = nullptr);
  // Drops the received data; the target stays as it was.
  void Discard();

  static constexpr const char* kIncompleteSuffix = ".incomplete";

  bool Active() const { return fd_ >= 0; }
  // Whether the target was there when the receive began.
  bool TargetExisted() const { return targetExisted_; }
  // Bytes written so far.
  uint64_t Size() const { return size_; }
  const std::string& TempPath() const { return temp_; }

 private:
  void CloseReader();

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  int reader_ = -1;  // the data of a failed Commit, whose temporary file may be gone
  uint64_t size_ = 0;
  bool targetExisted_ = false;
};
