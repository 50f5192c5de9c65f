// Speeds outside the B constants go through termios2 (BOTHER). Its header clashes with <termios.h>,
// so it lives in a file of its own.
#ifdef __linux__
#include <asm/termbits.h>
#include <sys/ioctl.h>
#endif

bool setTerminalSpeed(int fd, int baud) {
#ifdef __linux__
  if (fd < 0 || baud <= 0) return false;
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = static_cast<speed_t>(baud);
  t.c_ospeed = static_cast<speed_t>(baud);
  return ioctl(fd, TCSETS2, &t) == 0;
#else
  (void)fd;
  (void)baud;
  return false;
#endif
}

int terminalSpeed(int fd) {
#ifdef __linux__
  if (fd < 0) return -1;
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return -1;
  return static_cast<int>(t.c_ospeed);
#else
  (void)fd;
  return -1;
#endif
}
