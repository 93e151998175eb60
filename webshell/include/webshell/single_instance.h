#pragma once
// Keeps one running instance per identifier. A second launch hands its arguments and working
// directory to the first over a Unix-domain socket and exits with status 0.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "webshell/app.h"
#include "webshell/handover.h"

namespace webshell {

namespace detail {
// Which file a path leads to: its device and inode.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
}  // namespace detail

class SingleInstance final : public Facility {
 public:
  // Worker thread. Called for every hand-over the first instance receives. `activation_token`
  // lets a window come forward on desktops that ask for one; empty when the launch had none.
  using ActivationHandler = std::function<void(App& app, const std::vector<std::string>& args,
                                               const std::string& cwd, const std::string& activation_token)>;

  SingleInstance(ActivationHandler handler, std::vector<std::string> own_arguments);
  ~SingleInstance() override;

  Result<> init(App& app) override;
  // Hand-overs are read from here on: the facilities that listen for them are registered by now,
  // and a launch that connected earlier waits in the socket's backlog.
  void all_initialised(App& app) override;
  void finish(App& app) override;

  // Further listeners for hand-overs (the deep-link intake); worker thread, after the handler.
  void add_listener(std::function<void(const handover::Launch&)> listener);

  // Limits that keep misbehaving peers from holding or swelling the listener: each connection has
  // one deadline for its whole message, and only so many are read at once (the rest wait in the
  // socket's backlog).
  static constexpr std::size_t kMaxMessageBytes = 1 << 20;
  static constexpr std::chrono::seconds kHandOverDeadline{2};
  static constexpr std::size_t kMaxConcurrentHandOvers = 16;

 private:
  void listen_loop(App& app);
  void dispatch(App& app, std::string_view message);
  void stop_listener(bool remove_socket);
  // The listening socket under the name at path_, or -1 (no listener: an independent instance).
  // May hand over and exit when another launch took the name first.
  int claim_name();

  ActivationHandler handler_;
  std::vector<std::string> own_arguments_;
  std::string path_;
  std::optional<detail::FileIdentity> own_name_;  // the socket file our name led to when we took it
  int listener_fd_ = -1;
  int wake_read_fd_ = -1;  // a byte on this pipe stops the listener
  int wake_write_fd_ = -1;
  std::thread listener_;
  std::mutex listeners_mutex_;
  std::vector<std::function<void(const handover::Launch&)>> listeners_;
};

}  // namespace webshell
