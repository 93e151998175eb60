// The pending sign-in record is a file anyone who can write the data folder may change. Whatever
// it holds, it lets a code through only when it names a moment within the lifetime before now,
// and it is used up either way.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "pending_sign_in.h"
#include "scratch_folder.h"

namespace {

using zodozu::PendingSignIn;

constexpr long long kNow = 1'800'000'000;  // seconds since 1970
constexpr std::size_t kRecordBytes = 32;   // a record is one number: the reader takes no more

// What the record says, read independently: an optional '-' and decimal digits at its start.
std::optional<long long> moment_in(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kRecordBytes));
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  __int128 value = 0;
  std::size_t digits = 0;
  for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
    value = value * 10 + (text[digits] - '0');
    if (value > (__int128{1} << 64)) return std::nullopt;  // no long long
  }
  if (digits == 0) return std::nullopt;
  if (negative) value = -value;
  if (value < LLONG_MIN || value > LLONG_MAX) return std::nullopt;
  return static_cast<long long>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto file = fuzzing::scratch_folder("pending-sign-in") / "pending-sign-in";
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(text.data(), static_cast<std::streamsize>(size));
  PendingSignIn::Clock::time_point now{std::chrono::seconds(kNow)};
  bool taken = PendingSignIn(file).take(now);
  auto moment = moment_in(text);
  constexpr long long lifetime = std::chrono::seconds(PendingSignIn::kLifetime).count();
  bool expected = moment && *moment <= kNow && *moment >= kNow - lifetime;
  if (taken != expected) std::abort();
  if (std::filesystem::exists(std::filesystem::symlink_status(file))) std::abort();  // used up
  return 0;
}
