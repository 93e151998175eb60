// The floor for a second launch: connect to the running instance's socket, write the same
// message the application writes (working directory, two zero bytes, arguments joined by one
// zero byte), exit. Usage: handover_client SOCKET ARGUMENT...
#include <limits.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  static char message[65536];
  size_t length = 0;
  if (!getcwd(message, PATH_MAX)) message[0] = '\0';
  length = strlen(message) + 2;  // the second zero byte is the buffer's own
  for (int i = 2; i < argc; ++i) {
    size_t n = strlen(argv[i]);
    if (length + n + 1 > sizeof message) return 2;
    memcpy(message + length, argv[i], n);
    length += n + (i + 1 < argc);  // one zero byte between arguments, none after the last
  }

  struct sockaddr_un address = {.sun_family = AF_UNIX};
  if (strlen(argv[1]) >= sizeof address.sun_path) return 2;
  strcpy(address.sun_path, argv[1]);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, (const struct sockaddr*)&address, sizeof address) != 0) return 1;
  for (size_t sent = 0; sent < length;) {
    ssize_t n = send(fd, message + sent, length - sent, MSG_NOSIGNAL);
    if (n <= 0) return 1;
    sent += (size_t)n;
  }
  return 0;
}
