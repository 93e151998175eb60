// Test and benchmark tool: prints where the single-instance socket of `identifier` lives, so
// scripts that talk to the app take the rule from the shell instead of restating it.
// Usage: webshell_socket_path <identifier> [<runtime folder> | --user-folder-in-tmp]
//   with a runtime folder: the path the app uses when that folder is its private runtime folder;
//   with --user-folder-in-tmp: the path in the calling user's own folder in /tmp, where the app
//   listens on Linux without a private runtime folder;
//   without: the shared path (macOS, an older version, or a folder in /tmp someone else holds).
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include <webshell/handover.h>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr,
                 "usage: webshell_socket_path <identifier> [<runtime folder> | --user-folder-in-tmp]\n");
    return 2;
  }
  namespace handover = webshell::handover;
  std::string path;
  if (argc == 2)
    path = handover::socket_path(argv[1]);
  else if (std::string_view(argv[2]) == "--user-folder-in-tmp")
    path = handover::socket_path(argv[1], handover::user_folder_in_tmp(argv[1], ::getuid()));
  else
    path = handover::socket_path(argv[1], argv[2]);
  std::printf("%s\n", path.c_str());
  return 0;
}
