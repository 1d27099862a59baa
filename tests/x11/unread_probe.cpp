// Tells how many bytes wait unread on standard input half a second after it
// starts, without reading them: whatever a program left for the shell.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

int main() {
  ::usleep(500000);
  int n = 0;
  if (::ioctl(0, FIONREAD, &n) != 0) return 1;
  std::printf("%d\n", n);
  return 0;
}
