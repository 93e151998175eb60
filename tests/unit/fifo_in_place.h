#pragma once
// A FIFO planted where the application keeps a file of its own: opening it for reading waits for a
// writer that never comes. A test must report that, not hang on it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace webshell::testing {

// Makes a FIFO at `path` and runs `read`; false when `read` waited on it. A reader that waits is
// then given a writer that closes at once, so it ends, and the FIFO is removed, so that nothing
// after it in the test waits on it again.
template <class Read>
bool reads_past_a_fifo(const std::filesystem::path& path, Read read) {
  using namespace std::chrono_literals;
  std::filesystem::create_directories(path.parent_path());
  if (::mkfifo(path.c_str(), 0600) != 0) return false;
  auto done = std::async(std::launch::async, read);
  if (done.wait_for(10s) == std::future_status::ready) return true;
  while (done.wait_for(10ms) != std::future_status::ready) {
    int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  ::unlink(path.c_str());
  return false;
}

}  // namespace webshell::testing
