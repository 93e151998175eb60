// Test and benchmark tool: prints where the single-instance socket of `identifier` lives, so
// scripts that talk to the app take the rule from the shell instead of restating it.
// Usage: webshell_socket_path <identifier> [<runtime folder>]
//   with a runtime folder: the path the app uses when that folder is its private runtime folder;
//   without: the shared path (no private runtime folder, or an older version).
#include <cstdio>

#include <webshell/handover.h>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: webshell_socket_path <identifier> [<runtime folder>]\n");
    return 2;
  }
  auto path = argc == 3 ? webshell::handover::socket_path(argv[1], argv[2])
                        : webshell::handover::socket_path(argv[1]);
  std::printf("%s\n", path.c_str());
  return 0;
}
