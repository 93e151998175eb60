#include "page_zoom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "webshell/private_file.h"

namespace webshell::detail {

namespace {

constexpr std::array<int, 13> kSteps = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
static_assert(kSteps.front() == PageZoom::kSmallest && kSteps.back() == PageZoom::kLargest);

std::unexpected<Error> failed(const std::string& what, const std::filesystem::path& path) {
  return fail(what + " " + path.string() + ": " + std::strerror(errno));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, for the error that closing may report (a write the disk could not take).
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

// A new file that is removed again unless it was renamed into place.
class PartialFile {
 public:
  explicit PartialFile(std::string path)
      : path_(std::move(path)), fd_(::mkostemp(path_.data(), O_CLOEXEC)), created_(fd_.get() >= 0) {}
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  ~PartialFile() {
    if (created_ && !renamed_) ::unlink(path_.c_str());
  }
  bool created() const { return created_; }
  FileDescriptor& fd() { return fd_; }
  bool rename_to(const std::filesystem::path& file) {
    renamed_ = ::rename(path_.c_str(), file.c_str()) == 0;
    return renamed_;
  }

 private:
  std::string path_;  // mkostemp puts the file's name in place of the XXXXXX
  FileDescriptor fd_;
  bool created_;
  bool renamed_ = false;
};

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

int read_percent(const std::filesystem::path& file) {
  auto text = read_private_file(file, 8);
  if (!text) return PageZoom::kActualSize;
  std::string_view kept(*text);
  if (kept.ends_with('\n')) kept.remove_suffix(1);
  int percent = 0;
  auto [end, error] = std::from_chars(kept.data(), kept.data() + kept.size(), percent);
  bool whole = error == std::errc() && end == kept.data() + kept.size();
  return whole && percent >= PageZoom::kSmallest && percent <= PageZoom::kLargest ? percent
                                                                                  : PageZoom::kActualSize;
}

}  // namespace

PageZoom::PageZoom(std::filesystem::path file) : file_(std::move(file)), percent_(read_percent(file_)) {}

Result<> PageZoom::zoom_in() { return change_to(next_zoom_step(percent_, true)); }
Result<> PageZoom::zoom_out() { return change_to(next_zoom_step(percent_, false)); }
Result<> PageZoom::reset() { return change_to(kActualSize); }

Result<> PageZoom::change_to(int percent) {
  if (percent == percent_) return {};
  percent_ = percent;
  return replace_private_file(file_, std::to_string(percent) + "\n");
}

// A level between steps (a file written by hand) moves to the neighbouring step.
int next_zoom_step(int percent, bool up) {
  if (up) {
    auto next = std::upper_bound(kSteps.begin(), kSteps.end(), percent);
    return next == kSteps.end() ? kSteps.back() : *next;
  }
  auto next = std::lower_bound(kSteps.begin(), kSteps.end(), percent);
  return next == kSteps.begin() ? kSteps.front() : *std::prev(next);
}

Result<> replace_private_file(const std::filesystem::path& file, std::string_view text) {
  const auto folder = file.parent_path();
  std::error_code error;
  // A folder made here is the user's alone, whatever the umask.
  if (std::filesystem::create_directories(folder, error) && ::chmod(folder.c_str(), 0700) != 0)
    return failed("cannot protect", folder);
  if (error) return fail("cannot create " + folder.string() + ": " + error.message());
  // mkostemp makes the file owner-only.
  PartialFile partial(file.string() + ".XXXXXX");
  if (!partial.created()) return failed("cannot create a file beside", file);
  if (!write_all(partial.fd().get(), text) || ::fsync(partial.fd().get()) != 0 || !partial.fd().close())
    return failed("cannot write", file);
  if (!partial.rename_to(file)) return failed("cannot replace", file);
  return {};
}

}  // namespace webshell::detail
