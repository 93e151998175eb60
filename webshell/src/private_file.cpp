#include "webshell/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace webshell {

namespace {

class ReadOnlyFile {
 public:
  // O_NONBLOCK: a FIFO put there between the look and the opening must not hold the caller.
  explicit ReadOnlyFile(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {}
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool is_regular() const {
    struct stat info = {};
    return fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Only a regular file is opened at all: opening a device may already do something.
bool is_plain_file(const std::filesystem::path& file) {
  struct stat info = {};
  return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::optional<std::string> read_private_file(const std::filesystem::path& file, std::size_t longest) {
  if (!is_plain_file(file)) return std::nullopt;
  ReadOnlyFile in(file);
  if (!in.is_regular()) return std::nullopt;
  std::string text(longest, '\0');
  std::size_t size = 0;
  while (size < longest) {
    ssize_t got = ::read(in.get(), text.data() + size, longest - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  text.resize(size);
  return text;
}

}  // namespace webshell
