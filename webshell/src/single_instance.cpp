#include "webshell/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

namespace webshell {

namespace {

using Clock = std::chrono::steady_clock;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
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

// macOS has no SOCK_CLOEXEC, accept4, pipe2 or MSG_NOSIGNAL: there the flags are set afterwards
// and SIGPIPE is turned off on the socket itself.
#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

void set_flags(int fd, bool nonblocking) {
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (nonblocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

int stream_socket() {
#ifdef SOCK_CLOEXEC
  return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
#else
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd >= 0) {
    set_flags(fd, false);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
  }
  return fd;
#endif
}

// Non-blocking, so one connection's silence never stalls the others.
Fd accept_connection(int listener) {
#ifdef SOCK_CLOEXEC
  return Fd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
#else
  int fd = ::accept(listener, nullptr, nullptr);
  if (fd >= 0) set_flags(fd, true);
  return Fd(fd);
#endif
}

bool make_pipe(int fds[2]) {
  if (::pipe(fds) != 0) return false;
  set_flags(fds[0], false);
  set_flags(fds[1], false);
  return true;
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

// Whether the process at the other end (for a client: the listener) runs as our own user.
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
  struct stat info = {};
  return ::lstat(path.c_str(), &info) == 0 && info.st_uid != ::getuid();
}

bool is_private_folder(const char* folder) {
  struct stat info = {};
  return ::lstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

// Where nobody else can create the socket's name first: $XDG_RUNTIME_DIR when it is what the XDG
// rules promise (ours, owner-only), else a folder of the user's own in /tmp, made owner-only; empty
// when someone else holds that folder's name. macOS keeps /tmp, where every version of the program
// meets.
std::string private_folder([[maybe_unused]] std::string_view identifier) {
#ifdef __APPLE__
  return {};
#else
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime && runtime[0] == '/' && is_private_folder(runtime))
    return runtime;
  std::string own = handover::user_folder_in_tmp(identifier, ::getuid());
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return is_private_folder(own.c_str()) ? own : "";
#endif
}

// A connection to a listener of our own at `path`, or what the failure means.
struct Probe {
  handover::ConnectOutcome outcome;
  Fd connection;
};

Probe probe(const std::string& path) {
  auto address = address_of(path);
  if (!address || owned_by_someone_else(path)) return {handover::ConnectOutcome::kIndependent, Fd()};
  Fd client(stream_socket());
  if (client.get() < 0) return {handover::ConnectOutcome::kIndependent, Fd()};
  int connected = ::connect(client.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  auto outcome = handover::classify_connect(connected == 0 ? 0 : errno);
  // The name may be ours while the listener is not (a swapped file, a shared folder).
  if (outcome == handover::ConnectOutcome::kHandOver && !peer_is_same_user(client.get()))
    outcome = handover::ConnectOutcome::kIndependent;
  return {outcome, std::move(client)};
}

[[noreturn]] void hand_over_and_exit(Fd connection, const std::vector<std::string>& arguments) {
  write_all(connection.get(), handover::encode({current_directory(), arguments, activation_token()}));
  ::close(connection.release());
  std::_Exit(0);  // the first instance keeps its socket: no clean-up here
}

// One connection being read: its bytes so far and when it must have finished.
struct Incoming {
  Fd connection;
  std::string message;
  Clock::time_point deadline;
};

enum class ReadState { kOpen, kComplete, kFailed };

ReadState read_available(Incoming& incoming) {
  char buffer[8192];
  for (;;) {
    ssize_t n = ::recv(incoming.connection.get(), buffer, sizeof buffer, 0);
    if (n == 0) return ReadState::kComplete;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? ReadState::kOpen : ReadState::kFailed;
    }
    if (incoming.message.size() + static_cast<std::size_t>(n) > SingleInstance::kMaxMessageBytes)
      return ReadState::kFailed;
    incoming.message.append(buffer, static_cast<std::size_t>(n));
  }
}

int milliseconds_until(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

}  // namespace

SingleInstance::SingleInstance(ActivationHandler handler, std::vector<std::string> own_arguments)
    : handler_(std::move(handler)), own_arguments_(std::move(own_arguments)) {}

SingleInstance::~SingleInstance() { stop_listener(/*remove_socket=*/false); }

void SingleInstance::add_listener(std::function<void(const handover::Launch&)> listener) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.push_back(std::move(listener));
}

namespace {

// Which file a name leads to, so the name is removed at exit only while it is still ours.
std::optional<detail::FileIdentity> identity_at(const std::string& path) {
  struct stat info = {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return detail::FileIdentity{static_cast<unsigned long long>(info.st_dev),
                              static_cast<unsigned long long>(info.st_ino)};
}

// Where the socket is made before it takes its name: in the same folder, so the link cannot cross
// file systems, and no longer than the name itself.
std::string staging_path(const std::string& path) {
  auto slash = path.rfind('/');
  return path.substr(0, slash + 1) + ".s" + std::to_string(::getpid());
}

std::string folder_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A listener bound and listening under a staging name: it takes the real name only once it
// answers, so a second launch never takes a starting first instance for a stale one. The staging
// name goes with the object.
class StagedListener {
 public:
  explicit StagedListener(std::string staging) : staging_(std::move(staging)) {}
  StagedListener(const StagedListener&) = delete;
  StagedListener& operator=(const StagedListener&) = delete;
  ~StagedListener() {
    if (!staging_.empty()) ::unlink(staging_.c_str());
  }

  // Whether a socket now listens under the staging name.
  bool listen() {
    auto address = address_of(staging_);
    if (!address) return false;
    ::unlink(staging_.c_str());
    server_ = Fd(stream_socket());
    if (server_.get() < 0) return false;
    mode_t previous = ::umask(0077);  // owner-only socket file
    int bound = ::bind(server_.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    ::umask(previous);
    return bound == 0 && ::listen(server_.get(), SOMAXCONN) == 0;
  }
  const std::string& staging() const { return staging_; }
  int release() { return server_.release(); }

 private:
  Fd server_;
  std::string staging_;
};

// Holds the socket's folder while a launch removes a stale name, so that two launches finding the
// same stale name cannot remove the one the other has just claimed. Anyone may open /tmp, so the
// wait is bounded: a folder held too long is not taken at all.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    for (int tries = 0; fd_.get() >= 0 && !held_ && tries < 200; ++tries) {
      held_ = ::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0;
      if (!held_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  explicit operator bool() const { return held_; }  // the lock ends when the descriptor closes

 private:
  Fd fd_;
  bool held_ = false;
};

}  // namespace

Result<> SingleInstance::init(App& app) {
  const auto& identifier = app.context().identity.identifier;
  path_ = handover::socket_path(identifier, private_folder(identifier));
  auto address = address_of(path_);
  if (!address) return std::unexpected(address.error());

  auto running = probe(path_);
  switch (running.outcome) {
    case handover::ConnectOutcome::kHandOver:
      hand_over_and_exit(std::move(running.connection), own_arguments_);
    case handover::ConnectOutcome::kIndependent:
      return {};
    case handover::ConnectOutcome::kBecomeFirst:
      break;
  }
  // An older version still running (say, across an upgrade) listens at the shared name.
  if (auto shared = handover::socket_path(identifier); shared != path_) {
    if (auto older = probe(shared); older.outcome == handover::ConnectOutcome::kHandOver)
      hand_over_and_exit(std::move(older.connection), own_arguments_);
  }

  Fd server(claim_name());
  if (server.get() < 0) return {};  // go on without a listener
  int wake[2];
  if (!make_pipe(wake)) return {};
  set_flags(server.get(), true);
  listener_fd_ = server.release();
  wake_read_fd_ = wake[0];
  wake_write_fd_ = wake[1];
  return {};
}

// The name is taken with link(), which never replaces what is there: of two launches that both
// found no instance, one gets the name and the other hands over to it. A name nobody answers at
// (left by a run that crashed) is removed, under the folder's lock, and the name tried once more.
int SingleInstance::claim_name() {
  StagedListener staged(staging_path(path_));
  if (!staged.listen()) return -1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::link(staged.staging().c_str(), path_.c_str()) == 0) {
      own_name_ = identity_at(staged.staging());
      return staged.release();
    }
    if (errno != EEXIST) break;
    FolderLock lock(folder_of(path_));
    if (!lock) break;
    auto seen = identity_at(path_);
    if (!seen) continue;  // gone meanwhile: try the name again
    auto running = probe(path_);
    if (running.outcome == handover::ConnectOutcome::kHandOver) {
      ::unlink(staged.staging().c_str());
      hand_over_and_exit(std::move(running.connection), own_arguments_);
    }
    if (running.outcome == handover::ConnectOutcome::kIndependent) break;
    // Nobody answers there. While it stands no link can take the name, and only a launch holding
    // the lock removes one, so it is still the stale name.
    if (identity_at(path_) == seen) ::unlink(path_.c_str());
  }
  return -1;  // an independent instance
}

void SingleInstance::all_initialised(App& app) {
  if (listener_fd_ >= 0) listener_ = std::thread([this, &app] { listen_loop(app); });
}

void SingleInstance::finish(App&) { stop_listener(/*remove_socket=*/true); }

void SingleInstance::stop_listener(bool remove_socket) {
  if (listener_fd_ < 0) return;
  // Only while the name still leads to our socket: a name someone has put in its place stays.
  if (remove_socket && own_name_ && identity_at(path_) == own_name_) ::unlink(path_.c_str());
  char stop = 0;
  while (::write(wake_write_fd_, &stop, 1) < 0 && errno == EINTR) {
  }
  if (listener_.joinable()) listener_.join();
  for (int* fd : {&listener_fd_, &wake_read_fd_, &wake_write_fd_}) ::close(std::exchange(*fd, -1));
}

// One thread serves every connection at once: each is read as its bytes come, until its end
// (handed to the handler), its deadline or the size limit.
void SingleInstance::listen_loop(App& app) {
  std::vector<Incoming> incoming;
  std::vector<pollfd> watched;
  for (;;) {
    watched.clear();
    watched.push_back({wake_read_fd_, POLLIN, 0});
    bool room = incoming.size() < kMaxConcurrentHandOvers;
    watched.push_back({room ? listener_fd_ : -1, POLLIN, 0});
    for (const auto& each : incoming) watched.push_back({each.connection.get(), POLLIN, 0});
    int timeout = -1;
    if (!incoming.empty())
      timeout = milliseconds_until(std::ranges::min_element(incoming, {}, &Incoming::deadline)->deadline);
    if (::poll(watched.data(), static_cast<nfds_t>(watched.size()), timeout) < 0 && errno != EINTR) return;
    if (watched[0].revents != 0) return;  // stopped at exit

    auto now = Clock::now();
    std::vector<Incoming> still_open;
    for (std::size_t i = 0; i < incoming.size(); ++i) {
      auto state = watched[i + 2].revents != 0 ? read_available(incoming[i]) : ReadState::kOpen;
      if (state == ReadState::kComplete)
        dispatch(app, incoming[i].message);
      else if (state == ReadState::kOpen && now < incoming[i].deadline)
        still_open.push_back(std::move(incoming[i]));
    }
    incoming = std::move(still_open);

    if (watched[1].revents == 0) continue;
    while (incoming.size() < kMaxConcurrentHandOvers) {
      Fd connection = accept_connection(listener_fd_);
      if (connection.get() < 0) break;  // none waiting (or out of descriptors: retried later)
      if (!peer_is_same_user(connection.get())) continue;
      incoming.push_back({std::move(connection), {}, Clock::now() + kHandOverDeadline});
    }
  }
}

void SingleInstance::dispatch(App& app, std::string_view message) {
  auto launch = handover::decode(message);
  if (!launch) return;
  if (handler_) handler_(app, launch->arguments, launch->working_directory, launch->activation_token);
  std::lock_guard lock(listeners_mutex_);
  for (auto& listener : listeners_) listener(*launch);
}

}  // namespace webshell
