#pragma once
// Keeps one running instance per identifier. A second launch hands its arguments and working
// directory to the first over a Unix-domain socket and exits with status 0.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "webshell/app.h"
#include "webshell/handover.h"

namespace webshell {

class SingleInstance final : public Facility {
 public:
  // Worker thread. Called for every hand-over the first instance receives. `activation_token`
  // lets a window come forward on desktops that ask for one; empty when the launch had none.
  using ActivationHandler = std::function<void(App& app, const std::vector<std::string>& args,
                                               const std::string& cwd, const std::string& activation_token)>;

  SingleInstance(ActivationHandler handler, std::vector<std::string> own_arguments);
  ~SingleInstance() override;

  Result<> init(App& app) override;
  void finish(App& app) override;

  // Further listeners for hand-overs (the deep-link intake); worker thread, after the handler.
  void add_listener(std::function<void(const handover::Launch&)> listener);

  // Limits that keep a misbehaving peer from holding or swelling the listener.
  static constexpr std::size_t kMaxMessageBytes = 1 << 20;
  static constexpr int kReadTimeoutSeconds = 2;

 private:
  void listen_loop(App& app);
  void serve(App& app, int connection);
  void stop_listener(bool remove_socket);

  ActivationHandler handler_;
  std::vector<std::string> own_arguments_;
  std::string path_;
  int listener_fd_ = -1;
  std::thread listener_;
  std::atomic<bool> stopping_ = false;
  std::mutex listeners_mutex_;
  std::vector<std::function<void(const handover::Launch&)>> listeners_;
};

}  // namespace webshell
