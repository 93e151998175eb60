/*
 * Finds out whether bubblewrap would run for the web view, tries it on a harmless command and puts
 * a failure into words. Control starts in check_web_sandbox, which reads the setting from
 * environment variables and marker files, returns success at once where bubblewrap is not used,
 * and otherwise hands the probe's outcome to sandbox_failure. The probe collects both output
 * streams through one pipe and keeps reading and waiting under a single deadline.
 */
#include "web_sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace webshell::detail {

namespace {

using Clock = std::chrono::steady_clock;

// bubblewrap's last line says what stopped it ("bwrap: setting up uid map: Permission denied").
std::string last_line(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  // Trailing newlines are gone by now, so "a\nb\n" gives "b"; text without a newline is returned
  // whole.
  auto start = text.rfind('\n');
  return std::string(start == std::string_view::npos ? text : text.substr(start + 1));
}

bool mentions_namespaces(std::string_view line) {
  for (std::string_view sign : {"namespace", "uid map", "gid map", "setgroups"})
    if (line.find(sign) != std::string_view::npos) return true;
  return false;
}

// Owns both ends of a pipe. An end that is closed or was never opened is -1, so closing twice is
// harmless; copying is deleted because two owners would close the same descriptor.
class Pipe {
 public:
  Pipe() {
    if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    // The child is to hold the pipe only as its descriptors 1 and 2: copies made by dup2 lack this
    // flag, while the originals close on exec.
    for (int fd : fds_)
      if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return fds_[0] >= 0; }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void close_read() { close_fd(fds_[0]); }
  void close_write() { close_fd(fds_[1]); }

 private:
  static void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

// Everything the child writes, until it closes its end or the time is up; false when it is up.
bool read_until_closed(int fd, Clock::time_point deadline, std::string& output) {
  char buffer[4096];
  for (;;) {
    // Worked out anew each round, so interruptions and a trickle of output cannot stretch the
    // total time.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    int polled = ::poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) return false;
    if (polled < 0) return true;  // nothing more can be read: as good as closed
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return true;
    // Past 64 KiB the output is still read but dropped, so the child never blocks on a full pipe.
    // The size is tested before appending: 65535 bytes held plus a full buffer of 4096 makes 69631
    // at most.
    if (output.size() < 64 * 1024) output.append(buffer, static_cast<std::size_t>(got));
  }
}

// The child's status, waiting no later than `deadline`; nothing when it is still running then.
std::optional<int> wait_until(pid_t child, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return status;
    // No status can be had, for instance because the child was already reaped; 0 decodes as exit
    // status 0, which counts as success.
    if (done < 0 && errno != EINTR) return 0;
    // Tested after waitpid, so a child that has already ended is still collected when the deadline
    // has passed.
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// lstat does not follow links, so a dangling symbolic link counts as present; a failure of
// whatever kind counts as absent.
bool exists(const char* path) {
  struct stat info;
  return ::lstat(path, &info) == 0;
}

}  // namespace

bool bubblewrap_runs(const SandboxSetting& setting) {
  // WebKit takes any value but "0" as turning its sandbox off.
  if (setting.disabled && *setting.disabled != "0") return false;
  return !setting.in_flatpak && !setting.in_snap && !setting.in_container;
}

std::optional<std::string> sandbox_failure(const ProbeOutcome& outcome, std::string_view bwrap) {
  const std::string tool(bwrap);
  switch (outcome.kind) {
    case ProbeOutcome::Kind::kExited: {
      if (outcome.code == 0) return std::nullopt;
      std::string line = last_line(outcome.output);
      // With status 1 and no output the brackets hold "/usr/bin/bwrap ended with status 1";
      // otherwise they hold bubblewrap's last line.
      std::string why = "the web view's sandbox cannot start here (" +
                        (line.empty() ? tool + " ended with status " + std::to_string(outcome.code) : line) +
                        ")";
      if (mentions_namespaces(line))
        why += ": bubblewrap needs unprivileged user namespaces, which this system refuses";
      return why;
    }
    case ProbeOutcome::Kind::kSignalled:
      return "the web view's sandbox cannot start here (" + tool + " was ended by signal " +
             std::to_string(outcome.code) + ")";
    case ProbeOutcome::Kind::kTimedOut:
      return "the web view's sandbox cannot start here (" + tool + " did not finish)";
    case ProbeOutcome::Kind::kNotStarted:
      return "the web view's sandbox cannot start: " + tool + " cannot run (" + std::strerror(outcome.code) +
             "); it comes with bubblewrap";
  }
  return std::nullopt;
}

ProbeOutcome run_sandbox_probe(const std::string& bwrap, std::chrono::milliseconds patience) {
  // Fixed before the spawn and shared by both phases: of 5 seconds, 4 spent reading leave 1 for
  // the exit.
  const auto deadline = Clock::now() + patience;
  Pipe output;
  // After a failed pipe the constructor makes no further system call, so errno still tells the
  // reason.
  if (!output.ok()) return {ProbeOutcome::Kind::kNotStarted, errno, {}};
  // The namespaces WebKit asks for its web processes. Not --unshare-all (WebKit's own probe in a
  // container): that also asks root for a user namespace, which the kernel refuses in a chroot,
  // where WebKit's sandbox itself starts.
  std::vector<std::string> words{bwrap,
                                 "--ro-bind",
                                 "/",
                                 "/",
                                 "--proc",
                                 "/proc",
                                 "--dev",
                                 "/dev",
                                 "--unshare-pid",
                                 "--unshare-uts",
                                 "--unshare-ipc",
                                 "--unshare-net",
                                 "true"};
  // These pointers lead into the strings of `words`, which must stay unchanged until the spawn;
  // the null pointer ends the list.
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output.write_end(), 1);
  posix_spawn_file_actions_adddup2(&actions, output.write_end(), 2);
  pid_t child = -1;
  // Takes the path as given, without searching PATH, and returns the error number instead of
  // setting errno.
  int spawned = ::posix_spawn(&child, bwrap.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The read meets end of file only once every write end is closed; with this one open it would
  // last until the deadline.
  output.close_write();
  if (spawned != 0) return {ProbeOutcome::Kind::kNotStarted, spawned, {}};

  ProbeOutcome outcome;
  bool closed = read_until_closed(output.read_end(), deadline, outcome.output);
  // Closed output does not prove an exit, so the child is still waited for with the time that is
  // left.
  auto status = closed ? wait_until(child, deadline) : std::nullopt;
  // SIGKILL cannot be caught, so the blocking wait that follows it ends, and it leaves no zombie
  // behind.
  if (!status) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    outcome.kind = ProbeOutcome::Kind::kTimedOut;
    return outcome;
  }
  if (WIFSIGNALED(*status)) {
    outcome.kind = ProbeOutcome::Kind::kSignalled;
    outcome.code = WTERMSIG(*status);
  } else {
    // The kind keeps its default, kExited.
    outcome.code = WIFEXITED(*status) ? WEXITSTATUS(*status) : 1;
  }
  return outcome;
}

SandboxSetting sandbox_setting_here() {
  SandboxSetting setting;
  if (const char* disabled = std::getenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"))
    setting.disabled = disabled;
  setting.in_flatpak = exists("/.flatpak-info");
  setting.in_snap = std::getenv("SNAP") != nullptr;
  setting.in_container = exists("/run/.containerenv");
  return setting;
}

Result<> check_web_sandbox(const std::string& bwrap, std::chrono::milliseconds patience) {
  if (!bubblewrap_runs(sandbox_setting_here())) return {};
  if (auto why = sandbox_failure(run_sandbox_probe(bwrap, patience), bwrap))
    return fail(ErrorKind::kPlatform, *why);
  return {};
}

}  // namespace webshell::detail
