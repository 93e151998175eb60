#include "webshell/opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace webshell {

Opener::Opener(std::vector<std::string> command) : command_(std::move(command)) {}

Result<> Opener::open(std::string_view url) const {
  if (command_.empty()) return fail("no open command");
  std::vector<std::string> words = command_;
  words.emplace_back(url);
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
  pid_t child = -1;
  int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return fail(std::string("cannot run ") + argv[0] + ": " + std::strerror(spawned));

  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return fail(std::string("lost ") + argv[0] + ": " + std::strerror(errno));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(std::string(argv[0]) + " failed");
  return {};
}

}  // namespace webshell
