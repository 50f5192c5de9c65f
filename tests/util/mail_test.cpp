/*
 * Tests mail sending through a sendmail-style program. mail::send refuses header text holding line
 * breaks or NUL, then pipes a message built by composeMessage to the program with -t and -oi, and
 * waits through the settings' sleep callback. Subject and body arrive as CP932 bytes and leave as
 * UTF-8, with the subject in encoded words when needed and the body as 8bit or, for overlong
 * lines, base64. Each outcome comes back as a distinct Result: sent, refused header, failed start,
 * failed write or program failure.
 */
#include "util/mail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "util/cp932.h"
#include "support/temp_folder.h"
#include "util/utility.h"

namespace fs = std::filesystem;

namespace {

// Characters outside the table, such as '=' padding and line breaks, are skipped, so wrapped
// output decodes in one pass. Each kept character adds six bits, and a byte is emitted once eight
// are held. For "YQ==", Y and Q give 24 << 6 | 16 = 1552, and 1552 >> 4 = 97, the letter a.
std::string decodeBase64(const std::string& in) {
  static const std::string table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned v = 0;
  int bits = 0;
  for (char c : in) {
    size_t i = table.find(c);
    if (i == std::string::npos) continue;
    v = v << 6 | static_cast<unsigned>(i);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xFF);
    }
  }
  return out;
}

// A sendmail stand-in in a temp folder: it writes its arguments and standard input to files there.
class FakeSendmail : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "tesvo_mail_XXXXXX").string();
    dir_ = mkdtemp(t.data());
    // The script writes each argument on its own line and saves standard input, so args() reads
    // "-t\n-oi\n".
    settings_.program = script("sendmail",
                               "printf '%s\\n' \"$@\" > '" + dir_ + "/args'\n"
                               "cat > '" + dir_ + "/stdin'\n");
    settings_.fromAddress = "tesvo@example.com";
    // Waits are recorded instead of slept, so tests can check their length without delay.
    settings_.sleep = [this](int ms) { slept_.push_back(ms); };
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string script(const std::string& name, const std::string& body) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
    return path;
  }
  // The args file is written first by the script, so its presence shows that the program was
  // started.
  bool ran() const { return fs::exists(dir_ + "/args"); }
  std::string args() const { return readBytes(dir_ + "/args"); }
  std::string input() const { return readBytes(dir_ + "/stdin"); }

  std::string dir_;
  mail::Settings settings_;
  std::vector<int> slept_;
};

TEST_F(FakeSendmail, HandsTheMessageToSendmail) {
  std::string subject = cp932::toCp932("転送完了");
  std::string body = cp932::toCp932("開始 2024/01/02 3:04:05\n終了 2024/01/02 3:05:00\n送信無事完了しました｡");
  EXPECT_EQ(mail::send(settings_, "user@example.com", subject, body), mail::Result::Sent);
  // The default wait after sending is 5000 ms.
  EXPECT_EQ(slept_, std::vector<int>{5000});
  EXPECT_EQ(args(), "-t\n-oi\n");
  // The non-ASCII subject goes out as a base64 UTF-8 encoded word, the body as 8bit UTF-8 with a
  // final line break added.
  EXPECT_EQ(input(),
            "From: =?UTF-8?B?dGVzdOOBp+OBmQ==?= <tesvo@example.com>\n"
            "Disposition-Notification-To: <tesvo@example.com>\n"
            "To: user@example.com\n"
            "Subject: =?UTF-8?B?6Lui6YCB5a6M5LqG?=\n"
            "MIME-Version: 1.0\n"
            "Content-Type: text/plain; charset=UTF-8\n"
            "Content-Transfer-Encoding: 8bit\n"
            "\n"
            "開始 2024/01/02 3:04:05\n終了 2024/01/02 3:05:00\n送信無事完了しました｡\n");
}

TEST_F(FakeSendmail, UtilityUsesItsMailSettings) {
  TUtility u;
  // MailSettings returns a reference, so assigning to it sets what SendMail uses; an ASCII subject
  // stays plain.
  u.MailSettings() = settings_;
  EXPECT_EQ(u.SendMail("a@b.example", "Plain subject", "x"), mail::Result::Sent);
  EXPECT_NE(input().find("\nSubject: Plain subject\n"), std::string::npos);
  EXPECT_EQ(slept_, std::vector<int>{5000});
}

TEST_F(FakeSendmail, RefusesLineBreaksInHeaders) {
  const struct {
    std::string address, subject;
  } cases[] = {
      {"user@example.com\nBcc: other@example.com", "s"},
      {"user@example.com\r", "s"},
      {"user@example.com", "s\r\nBcc: other@example.com"},
      {"user@example.com", "s\nx"},
      {std::string("user@example.com\0x", 18), "s"},
      {"", "s"},
  };
  for (const auto& c : cases) {
    // A CR, LF or NUL in the address or subject, or an empty address, is refused before the
    // program starts and before any wait.
    EXPECT_EQ(mail::send(settings_, c.address, c.subject, "body"), mail::Result::RefusedHeader);
  }
  EXPECT_FALSE(ran());
  EXPECT_TRUE(slept_.empty());

  // The sender address is checked the same way.
  settings_.fromAddress = "me@example.com\nBcc: x@example.com";
  EXPECT_EQ(mail::send(settings_, "user@example.com", "s", "b"), mail::Result::RefusedHeader);
  EXPECT_FALSE(ran());
}

TEST_F(FakeSendmail, ReportsAProgramThatFailsOrIsMissing) {
  settings_.program = script("failing", "cat > /dev/null\nexit 75\n");
  // A non-zero exit gives ProgramFailed, while a path that cannot be started gives StartFailed.
  EXPECT_EQ(mail::send(settings_, "u@example.com", "s", "b"), mail::Result::ProgramFailed);
  settings_.program = dir_ + "/no-such-sendmail";
  EXPECT_EQ(mail::send(settings_, "u@example.com", "s", "b"), mail::Result::StartFailed);
}

TEST_F(FakeSendmail, SurvivesAProgramThatStopsReading) {
  settings_.program = script("deaf", "exit 0\n");
  std::string body(4 << 20, 'x');  // far more than a pipe holds
  // A line break after every 80 bytes keeps the body made of ordinary-length lines.
  for (size_t i = 80; i < body.size(); i += 81) body[i] = '\n';
  // The program exits without reading, so writing the 4 MiB body fails, and send must report
  // WriteFailed instead of ending the test run.
  EXPECT_EQ(mail::send(settings_, "u@example.com", "s", body), mail::Result::WriteFailed);
}

TEST_F(FakeSendmail, TheWaitCanBeSkipped) {
  settings_.waitMs = 0;
  EXPECT_EQ(mail::send(settings_, "u@example.com", "s", "b"), mail::Result::Sent);
  // A zero wait skips the sleep callback entirely.
  EXPECT_TRUE(slept_.empty());
}

TEST(MailMessage, BodyLineEndsBecomeLf) {
  std::string m;
  ASSERT_TRUE(mail::composeMessage("u@example.com", "s", "a\r\nb\rc\n", "me", m));
  // CRLF and a lone CR both become LF; the body is whatever follows the first blank line.
  EXPECT_EQ(m.substr(m.find("\n\n") + 2), "a\nb\nc\n");
  EXPECT_EQ(m.find('\r'), std::string::npos);
}

TEST(MailMessage, OverlongBodyLinesGoOutAsBase64) {
  std::string body(2000, 'y');
  std::string m;
  ASSERT_TRUE(mail::composeMessage("u@example.com", "s", body, "me", m));
  EXPECT_NE(m.find("Content-Transfer-Encoding: base64\n"), std::string::npos);
  std::string encoded = m.substr(m.find("\n\n") + 2);
  EXPECT_EQ(decodeBase64(encoded), body + "\n");
  std::istringstream lines(encoded);
  // Encoded body lines stay within 76 characters.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 76u);
}

TEST(MailMessage, HeaderTextEncoding) {
  EXPECT_EQ(mail::encodeHeaderText("Transfer done"), "Transfer done");
  EXPECT_EQ(mail::encodeHeaderText(""), "");
  // ASCII text stays plain unless it holds "=?", which would read as the start of an encoded word,
  // so it is encoded instead.
  EXPECT_EQ(mail::encodeHeaderText("a=?b"), "=?UTF-8?B?YT0/Yg==?=");

  // A long Japanese subject: several words, each at most 75 characters and whole characters only.
  std::string subject;
  for (int i = 0; i < 20; ++i) subject += "送信完了ﾃｽﾄ";
  std::string encoded = mail::encodeHeaderText(subject);
  std::string joined;
  size_t start = 0;
  int words = 0;
  while (start < encoded.size()) {
    // Words are separated by a line break and a space; each begins with the 10-byte "=?UTF-8?B?"
    // and ends with "?=", hence the payload at offset 10 with 12 bytes removed.
    size_t end = encoded.find("\n ", start);
    if (end == std::string::npos) end = encoded.size();
    std::string word = encoded.substr(start, end - start);
    EXPECT_LE(word.size(), 75u);
    ASSERT_EQ(word.rfind("=?UTF-8?B?", 0), 0u);
    ASSERT_EQ(word.substr(word.size() - 2), "?=");
    std::string chunk = decodeBase64(word.substr(10, word.size() - 12));
    ASSERT_FALSE(chunk.empty());
    // A first byte of the form 10xxxxxx would be a UTF-8 continuation byte, meaning a character
    // was split across two words.
    EXPECT_NE(static_cast<unsigned char>(chunk[0]) & 0xC0, 0x80) << "a word starts inside a character";
    joined += chunk;
    ++words;
    start = end + 2;
  }
  EXPECT_GT(words, 1);
  EXPECT_EQ(joined, subject);
}

}  // namespace
