#include "pending_sign_in.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <webshell/private_file.h>

namespace zodozu {

namespace {

using webshell::fail;

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

webshell::Result<> make_private_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail("cannot create " + folder.string() + ": " + error.message());
  if (::chmod(folder.c_str(), 0700) != 0)
    return fail("cannot protect " + folder.string() + ": " + std::strerror(errno));
  return {};
}

std::optional<long long> read_seconds(const std::filesystem::path& file) {
  auto text = webshell::read_private_file(file, 32);
  if (!text) return std::nullopt;
  long long seconds = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
  if (error != std::errc() || end == text->data()) return std::nullopt;
  return seconds;
}

long long seconds_of(PendingSignIn::Clock::time_point moment) {
  return std::chrono::duration_cast<std::chrono::seconds>(moment.time_since_epoch()).count();
}

}  // namespace

namespace {

webshell::Result<> write_record(const std::filesystem::path& file, PendingSignIn::Clock::time_point now) {
  if (auto folder = make_private_folder(file.parent_path()); !folder) return folder;
  // Written beside and renamed over, so a reader never sees half a record.
  std::filesystem::path partial = file;
  partial += ".new";
  ::unlink(partial.c_str());
  Fd out{::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (out.fd < 0) return fail("cannot write " + partial.string() + ": " + std::strerror(errno));
  std::string text = std::to_string(seconds_of(now)) + "\n";
  if (::write(out.fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
      ::rename(partial.c_str(), file.c_str()) != 0) {
    int error = errno;
    ::unlink(partial.c_str());  // a full disk keeps no empty or partial record
    return fail("cannot write " + file.string() + ": " + std::strerror(error));
  }
  return {};
}

bool within_lifetime(long long seconds, PendingSignIn::Clock::time_point now) {
  // A record from the future means the clock was set back: it proves nothing. Ruled out before
  // subtracting, as is a moment before 1970: either far off would overflow.
  long long now_seconds = seconds_of(now);
  if (seconds < 0 || seconds > now_seconds) return false;
  return now_seconds - seconds <=
         std::chrono::duration_cast<std::chrono::seconds>(PendingSignIn::kLifetime).count();
}

}  // namespace

webshell::Result<> PendingSignIn::started(Clock::time_point now) {
  started_here_ = now;
  return write_record(file_, now);
}

bool PendingSignIn::take(Clock::time_point now) {
  auto here = std::exchange(started_here_, std::nullopt);
  auto recorded = read_seconds(file_);
  ::unlink(file_.c_str());
  return (here && within_lifetime(seconds_of(*here), now)) || (recorded && within_lifetime(*recorded, now));
}

}  // namespace zodozu
