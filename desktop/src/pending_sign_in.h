#pragma once
// A sign-in this app handed to the browser whose code has not come back yet. Only then is a code
// from a deep link exchanged: any other program or page could otherwise sign the app into an
// account of its own choosing. Kept in a file of the app's data folder (owner-only), since the
// return link may be what starts the app.
#include <chrono>
#include <filesystem>

#include <webshell/result.h>

namespace zodozu {

class PendingSignIn {
 public:
  using Clock = std::chrono::system_clock;
  static constexpr auto kLifetime = std::chrono::minutes(10);

  explicit PendingSignIn(std::filesystem::path file) : file_(std::move(file)) {}

  // Records that a sign-in start went to the browser at `now`.
  webshell::Result<> started(Clock::time_point now = Clock::now()) const;

  // True when a sign-in started within the lifetime before `now`; the record is used up either way,
  // so each sign-in lets exactly one code through and a replayed link finds nothing.
  bool take(Clock::time_point now = Clock::now()) const;

 private:
  std::filesystem::path file_;
};

}  // namespace zodozu
