#pragma once
// A folder of this fuzzing process's own for targets that read files: in $TMPDIR, which fuzz/run
// points at a folder of its own (in memory where it can: a file is written on every run) and
// removes afterwards, since libFuzzer ends a process without running its exit handlers.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzing {

inline const std::filesystem::path& scratch_folder(const std::string& name) {
  static const std::filesystem::path folder = [&] {
    const char* base = std::getenv("TMPDIR");
    auto made =
        std::filesystem::path(base && *base ? base : "/tmp") / (name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(made);
    return made;
  }();
  return folder;
}

}  // namespace fuzzing
