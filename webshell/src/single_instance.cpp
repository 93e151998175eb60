#include "webshell/single_instance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace webshell {

namespace {

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

Result<sockaddr_un> address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return fail("socket path too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// What a launcher gave this launch so that a window may come forward: Wayland's token, or
// X11's startup notification id.
std::string activation_token() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
    if (const char* token = std::getenv(name); token && *token) return token;
  return "";
}

std::string current_directory() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

// macOS has no SOCK_CLOEXEC, accept4 or MSG_NOSIGNAL: there the flag is set afterwards and SIGPIPE
// is turned off on the socket itself.
#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

int stream_socket() {
#ifdef SOCK_CLOEXEC
  return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
#else
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd >= 0) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
  }
  return fd;
#endif
}

int accept_connection(int listener) {
#ifdef SOCK_CLOEXEC
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
#else
  int fd = ::accept(listener, nullptr, nullptr);
  if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
#endif
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), kSendFlags);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Only a peer running as our own user may hand over to us.
bool peer_is_same_user(int connection) {
#ifdef SO_PEERCRED
  ucred credentials{};
  socklen_t length = sizeof credentials;
  return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         credentials.uid == ::getuid();
#else
  uid_t uid;
  gid_t gid;
  return ::getpeereid(connection, &uid, &gid) == 0 && uid == ::getuid();
#endif
}

// A rendezvous owned by someone else is never handed our launch.
bool owned_by_someone_else(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && info.st_uid != ::getuid();
}

}  // namespace

SingleInstance::SingleInstance(ActivationHandler handler, std::vector<std::string> own_arguments)
    : handler_(std::move(handler)), own_arguments_(std::move(own_arguments)) {}

SingleInstance::~SingleInstance() { stop_listener(/*remove_socket=*/false); }

void SingleInstance::add_listener(std::function<void(const handover::Launch&)> listener) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.push_back(std::move(listener));
}

Result<> SingleInstance::init(App& app) {
  path_ = handover::socket_path(app.context().identity.identifier);
  auto address = address_of(path_);
  if (!address) return std::unexpected(address.error());
  if (owned_by_someone_else(path_)) return {};  // independent instance

  Fd client{stream_socket()};
  if (client.fd < 0) return {};
  int connected = ::connect(client.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  switch (handover::classify_connect(connected == 0 ? 0 : errno)) {
    case handover::ConnectOutcome::kHandOver:
      write_all(client.fd, handover::encode({current_directory(), own_arguments_, activation_token()}));
      ::close(client.fd);
      client.fd = -1;
      std::_Exit(0);  // the first instance keeps its socket: no clean-up here
    case handover::ConnectOutcome::kIndependent:
      return {};
    case handover::ConnectOutcome::kBecomeFirst:
      break;
  }

  ::unlink(path_.c_str());  // left behind by a run that crashed
  Fd server{stream_socket()};
  if (server.fd < 0) return {};
  mode_t previous = ::umask(0077);  // owner-only socket file
  int bound = ::bind(server.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  ::umask(previous);
  if (bound != 0 || ::listen(server.fd, SOMAXCONN) != 0) return {};  // go on without a listener
  listener_fd_ = server.fd;
  server.fd = -1;
  listener_ = std::thread([this, &app] { listen_loop(app); });
  return {};
}

void SingleInstance::finish(App&) { stop_listener(/*remove_socket=*/true); }

void SingleInstance::stop_listener(bool remove_socket) {
  if (listener_fd_ < 0) return;
  stopping_ = true;
#ifdef __APPLE__
  // macOS leaves accept() waiting after a shutdown(); a connection of our own wakes it.
  if (auto address = address_of(path_)) {
    Fd waker{stream_socket()};
    ::connect(waker.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  }
#endif
  if (remove_socket) ::unlink(path_.c_str());
  ::shutdown(listener_fd_, SHUT_RDWR);  // wakes accept() on Linux
  if (listener_.joinable()) listener_.join();
  ::close(listener_fd_);
  listener_fd_ = -1;
}

void SingleInstance::listen_loop(App& app) {
  for (;;) {
    int connection = accept_connection(listener_fd_);
    if (stopping_) {
      if (connection >= 0) ::close(connection);
      return;
    }
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) continue;
      return;  // the socket was shut down at exit
    }
    serve(app, connection);
    ::close(connection);
  }
}

void SingleInstance::serve(App& app, int connection) {
  if (!peer_is_same_user(connection)) return;
  timeval timeout{kReadTimeoutSeconds, 0};
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string message;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;  // timed out or broken: not a complete hand-over
    if (n == 0) break;
    if (message.size() + static_cast<std::size_t>(n) > kMaxMessageBytes) return;
    message.append(buffer, static_cast<std::size_t>(n));
  }
  auto launch = handover::decode(message);
  if (!launch) return;
  if (handler_) handler_(app, launch->arguments, launch->working_directory, launch->activation_token);
  std::lock_guard lock(listeners_mutex_);
  for (auto& listener : listeners_) listener(*launch);
}

}  // namespace webshell
