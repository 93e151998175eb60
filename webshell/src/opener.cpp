#include "webshell/opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace webshell {

// Shared with the threads that wait for commands, which may outlive the application: their
// outcome reaches the main thread only while the application is there to take it.
struct Opener::Reaper {
  std::mutex mutex;
  App* app = nullptr;

  void attach(App* to) {
    std::lock_guard lock(mutex);
    app = to;
  }

  void deliver(Done done, Result<> outcome) {
    std::lock_guard lock(mutex);
    if (app && done) app->post([done = std::move(done), outcome = std::move(outcome)] { done(outcome); });
  }
};

namespace {

std::vector<std::string> environment_now() {
  std::vector<std::string> variables;
  for (char** entry = environ; entry && *entry; ++entry) variables.emplace_back(*entry);
  return variables;
}

std::vector<char*> null_terminated(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (auto& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

Result<pid_t> spawn(std::vector<std::string> words, std::vector<std::string> environment) {
  auto argv = null_terminated(words);
  auto envp = null_terminated(environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
  pid_t child = -1;
  int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return fail(std::string("cannot run ") + argv[0] + ": " + std::strerror(spawned));
  return child;
}

Result<> wait_for_exit(pid_t child, const std::string& name) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return fail("lost " + name + ": " + std::strerror(errno));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(name + " failed");
  return {};
}

}  // namespace

Opener::Opener(std::vector<std::string> command)
    : command_(std::move(command)), environment_(environment_now()), reaper_(std::make_shared<Reaper>()) {}

Opener::~Opener() { reaper_->attach(nullptr); }

Result<> Opener::init(App& app) {
  reaper_->attach(&app);
  return {};
}

void Opener::finish(App&) { reaper_->attach(nullptr); }

Result<> Opener::open(std::string_view url, Done done) {
  if (command_.empty()) return fail("no open command");
  std::vector<std::string> words = command_;
  words.emplace_back(url);
  auto child = spawn(std::move(words), environment_);
  if (!child) return std::unexpected(child.error());
  // One thread per command, detached: it only waits for that child and never holds up the exit.
  std::thread([reaper = reaper_, pid = *child, name = command_[0], done = std::move(done)]() mutable {
    auto outcome = wait_for_exit(pid, name);
    reaper->deliver(std::move(done), std::move(outcome));
  }).detach();
  return {};
}

}  // namespace webshell
