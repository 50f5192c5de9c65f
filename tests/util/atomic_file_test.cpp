#include "util/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "../support/temp_folder.h"

namespace {

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// A process id that no process holds any longer.
long deadPid() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

std::string tempName(const std::string& forName, long pid) {
  return "." + forName + ".tesvo-" + std::to_string(pid) + "-a1B2c3.tmp";
}

}  // namespace

TEST(AtomicFile, WritesReplaceAndLeaveNoTemporaryFile) {
  TempFolder dir;
  ASSERT_TRUE(writeFileAtomically(dir.file("a.nc"), "old"));
  ASSERT_TRUE(writeFileAtomically(dir.file("a.nc"), "new"));
  EXPECT_EQ(readBytes(dir.file("a.nc")), "new");
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"a.nc"});
}

TEST(AtomicFile, TemporaryFilesAreRecognised) {
  TempFolder dir;
  std::string tmp;
  int fd = createTempBeside(dir.file("Setting.ini"), tmp);
  ASSERT_GE(fd, 0);
  close(fd);
  long pid = 0;
  std::string forName;
  const std::string name = std::filesystem::path(tmp).filename().string();
  ASSERT_TRUE(isOurTempFileName(name, &pid, &forName)) << name;
  EXPECT_EQ(pid, static_cast<long>(getpid()));
  EXPECT_EQ(forName, "Setting.ini");
  EXPECT_EQ(name[0], '.');

  for (const char* other : {"Setting.ini", ".Setting.ini", "Setting.ini.a1B2c3", ".a.tesvo-12-abc.tmp",
                            ".a.tesvo--a1B2c3.tmp", "a.tesvo-12-a1B2c3.tmp", ".a.tesvo-12-a1B2c3.tmpx"})
    EXPECT_FALSE(isOurTempFileName(other)) << other;
}

// A write that was killed leaves its temporary file; the next write of that file removes it, but not
// those of another file or of a process that still runs.
TEST(AtomicFile, StaleTemporaryFilesGoAtTheNextWrite) {
  TempFolder dir;
  const long dead = deadPid();
  const std::string staleOwn = tempName("TesvoV3.INI", dead);
  const std::string staleOther = tempName("Setting.ini", dead);
  const std::string live = tempName("TesvoV3.INI", static_cast<long>(getppid()));
  const std::string mine = tempName("TesvoV3.INI", static_cast<long>(getpid()));
  for (const std::string& n : {staleOwn, staleOther, live, mine}) writeBytes(dir.file(n), "[Main]\r\nTo");

  ASSERT_TRUE(writeFileAtomically(dir.file("TesvoV3.INI"), "[Main]\r\n"));
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"TesvoV3.INI", staleOther, live, mine}));

  removeStaleTempFilesIn(dir.path());
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"TesvoV3.INI", live, mine}));
}

TEST(AtomicFile, ALinkKeepsPointingAtTheReplacedFile) {
  TempFolder dir;
  writeBytes(dir.file("real.nc"), "old");
  std::filesystem::create_symlink(dir.file("real.nc"), dir.file("link.nc"));
  ASSERT_TRUE(writeFileAtomically(dir.file("link.nc"), "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.nc")));
  EXPECT_EQ(readBytes(dir.file("real.nc")), "new");
  EXPECT_EQ(resolveWriteTarget(dir.file("link.nc")), std::filesystem::canonical(dir.file("real.nc")).string());
}
