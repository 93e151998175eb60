#pragma once
// A sign-in this app handed to the browser whose code has not come back yet. Only then is a code
// from a deep link exchanged: any other program or page could otherwise sign the app into an
// account of its own choosing. Kept in this process, and in a file of the app's data folder
// (owner-only), since the return link may be what starts the app.
#include <chrono>
#include <filesystem>
#include <optional>

#include <webshell/result.h>

namespace zodozu {

class PendingSignIn {
 public:
  using Clock = std::chrono::system_clock;
  static constexpr auto kLifetime = std::chrono::minutes(10);

  explicit PendingSignIn(std::filesystem::path file) : file_(std::move(file)) {}

  // Records that a sign-in start went to the browser at `now`. An error when the file could not be
  // written (a full disk, a read-only home: no part of it is left); this process knows all the same.
  webshell::Result<> started(Clock::time_point now = Clock::now());

  // True when a sign-in started within the lifetime before `now`, in this process or in any run
  // that wrote the file; the record is used up either way, so each sign-in lets exactly one code
  // through and a replayed link finds nothing.
  bool take(Clock::time_point now = Clock::now());

 private:
  std::filesystem::path file_;
  std::optional<Clock::time_point> started_here_;
};

}  // namespace zodozu
