#include "util/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "../support/fifo_in_place.h"
#include "../support/ordinary_user.h"
#include "../support/temp_folder.h"
#include "util/file_name.h"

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

const std::string kA = "\xE3\x81\x82";   // あ
const std::string kI = "\xE3\x81\x84";   // い

// A name of the folder's whole length in one three-byte character.
std::string longName(const std::string& folder, const std::string& character) {
  std::string name;
  while (name.size() + character.size() <= fileNameLimit(folder)) name += character;
  return name;
}

// Bytes of a temporary name of process pid that its file's name may fill.
size_t roomForName(const std::string& folder, long pid) {
  return fileNameLimit(folder) - tempName("", pid).size();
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

// A FIFO (or a device) is no file to replace: a write refuses it with the reason, also through a link,
// and it stays what it was, with nothing left beside it.
TEST(AtomicFile, AFifoIsNotReplaced) {
  TempFolder dir;
  ASSERT_TRUE(makeFifo(dir.file("fifo.nc")));
  std::filesystem::create_symlink(dir.file("fifo.nc"), dir.file("link.nc"));
  for (const char* name : {"fifo.nc", "link.nc"}) {
    std::string error;
    EXPECT_FALSE(writeFileAtomically(dir.file(name), "O1\r\n", &error)) << name;
    EXPECT_EQ(error, "Not a regular file") << name;
    EXPECT_TRUE(isFifo(dir.file("fifo.nc"))) << name;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.nc"))) << name;
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"fifo.nc", "link.nc"})) << name;
  }
  // Also when the FIFO takes the name while the temporary file is being written.
  std::string tmp;
  const int fd = createTempBeside(dir.file("fifo.nc"), tmp);
  ASSERT_GE(fd, 0);
  errno = 0;
  EXPECT_FALSE(replaceWithTemp(tmp, dir.file("fifo.nc")));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(isFifo(dir.file("fifo.nc")));
  ::close(fd);
  ::unlink(tmp.c_str());
}

// A write-protected file keeps its bytes although its folder would let a new file take its name: the
// write fails with the system's reason and leaves nothing behind, also through a link, and for a user
// who is that only in effect. Root may write it, as the system lets him.
TEST(AtomicFile, AFileTheUserMayNotWriteIsNotReplaced) {
  TempFolder dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const std::string file = dir.file("O0001.nc");
  writeBytes(file, "O0001(PROVEN)\r\n");
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  std::filesystem::create_symlink(file, dir.file("link.nc"));
  for (const char* name : {"O0001.nc", "link.nc"}) {
    for (bool effectiveOnly : {false, true}) {
      SCOPED_TRACE(std::string(name) + (effectiveOnly ? ", set-user-id" : ""));
      EXPECT_EQ(asOrdinaryUser(
                    [&]() -> std::string {
                      std::string error;
                      if (writeFileAtomically(dir.file(name), "O0001(EDITED)\r\n", &error)) return "written";
                      return error == std::strerror(EACCES) ? "" : "reason: " + error;
                    },
                    effectiveOnly),
                "");
      EXPECT_EQ(readBytes(file), "O0001(PROVEN)\r\n");
      EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"O0001.nc", "link.nc"}));
    }
  }
  if (geteuid() == 0) {
    std::string error;
    EXPECT_TRUE(writeFileAtomically(file, "O0001(EDITED)\r\n", &error)) << error;
    EXPECT_EQ(readBytes(file), "O0001(EDITED)\r\n");
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0444));
  }
}

// Every name the folder takes can be written: a temporary name that would pass the limit cuts the
// file's name, at a whole character, and still says whose file it is.
TEST(AtomicFile, NamesAsLongAsTheFolderTakesAreWritten) {
  TempFolder dir;
  const size_t limit = fileNameLimit(dir.path());
  const size_t room = roomForName(dir.path(), static_cast<long>(getpid()));
  struct Case {
    const char* what;
    std::string name;
    std::string cut;   // the name's part in the temporary name
  };
  const Case cases[] = {
      {"three-byte characters", longName(dir.path(), kA), longName(dir.path(), kA).substr(0, room - room % 3)},
      {"ASCII", std::string(limit, 'n'), std::string(room, 'n')},
      {"the cut inside a character", std::string(room - 1, 'n') + kA + std::string(limit - room - 2, 'c'),
       std::string(room - 1, 'n')},
      {"not UTF-8", std::string(room - 1, 'n') + "\xE3\x81" + std::string(limit - room - 1, 'c'),
       std::string(room - 1, 'n') + "\xE3"},
      {"just fits", std::string(room, 'n'), std::string(room, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LE(c.name.size(), limit);
    std::string tmp;
    int fd = createTempBeside(dir.file(c.name), tmp);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    close(fd);
    std::string forName;
    const std::string tmpName = std::filesystem::path(tmp).filename().string();
    EXPECT_LE(tmpName.size(), limit);
    ASSERT_TRUE(isOurTempFileName(tmpName, nullptr, &forName));
    EXPECT_EQ(forName, c.cut);
    unlink(tmp.c_str());

    std::string error;
    ASSERT_TRUE(writeFileAtomically(dir.file(c.name), "O1\r\n", &error)) << error;
    ASSERT_TRUE(writeFileAtomically(dir.file(c.name), "O2\r\n", &error)) << error;
    EXPECT_EQ(readBytes(dir.file(c.name)), "O2\r\n");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{c.name});
    std::filesystem::remove(dir.file(c.name));
  }
}

// A killed write of a long name leaves a temporary file with the cut name; the next write of that
// file removes it, but not that of another long name.
TEST(AtomicFile, StaleCutTemporaryFilesGoWithTheirFile) {
  TempFolder dir;
  const long dead = deadPid();
  const size_t room = roomForName(dir.path(), dead);
  const std::string own = longName(dir.path(), kA);
  const std::string other = longName(dir.path(), kI);
  const std::string staleOwn = tempName(own.substr(0, room - room % 3), dead);
  const std::string staleOther = tempName(other.substr(0, room - room % 3), dead);
  const long parent = static_cast<long>(getppid());
  const size_t liveRoom = roomForName(dir.path(), parent);
  const std::string live = tempName(own.substr(0, liveRoom - liveRoom % 3), parent);
  for (const std::string& n : {staleOwn, staleOther, live}) writeBytes(dir.file(n), "N1G01X5");

  ASSERT_TRUE(writeFileAtomically(dir.file(own), "O1\r\n"));
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{own, staleOther, live}));

  removeStaleTempFilesIn(dir.path());
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{own, live}));
}

// In a folder that several computers share, a process number says nothing: a temporary file that a
// running writer holds, in this process or another, survives every clean-up whatever number its name
// carries, and goes once its writer has let it go.
TEST(AtomicFile, TemporaryFilesInUseSurviveTheCleanUpWhateverTheirNumber) {
  TempFolder dir;
  const long elsewhere = deadPid();   // a number that runs nowhere here
  // Each writer renames its file to the name it would have on another computer.
  auto makeHeld = [&](const std::string& forName, int* fd) {
    std::string tmp;
    *fd = createTempBeside(dir.file(forName), tmp);
    if (*fd < 0) return false;
    return std::rename(tmp.c_str(), dir.file(tempName(forName, elsewhere)).c_str()) == 0;
  };
  int mine = -1;
  ASSERT_TRUE(makeHeld("a.nc", &mine));

  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    close(mine);   // the parent's writer lets its file go on its own
    close(release[1]);
    int fd = -1;
    const char ok = makeHeld("b.nc", &fd) ? '1' : '0';
    (void)!write(ready[1], &ok, 1);
    char c;
    (void)!read(release[0], &c, 1);
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  const std::string heldHere = tempName("a.nc", elsewhere), heldThere = tempName("b.nc", elsewhere);

  removeStaleTempFiles(dir.file("a.nc"));
  removeStaleTempFilesIn(dir.path());
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{heldHere, heldThere}));

  close(mine);
  removeStaleTempFilesIn(dir.path());
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{heldThere});

  close(release[1]);
  waitpid(writer, nullptr, 0);
  close(ready[0]);
  removeStaleTempFilesIn(dir.path());
  EXPECT_TRUE(namesIn(dir.path()).empty());
}
