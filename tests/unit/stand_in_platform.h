#pragma once
// A platform without a display for unit tests: no windows, and a main loop the test turns by
// hand (posted tasks queue up until the test runs them).
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform.h"

class QueuedPlatform final : public webshell::detail::Platform {
 public:
  struct Queue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> tasks;

    // Runs the next posted task, waiting up to `timeout` for one; false when none came.
    bool run_next(std::chrono::milliseconds timeout) {
      std::unique_lock lock(mutex);
      if (!posted.wait_for(lock, timeout, [&] { return !tasks.empty(); })) return false;
      auto task = std::move(tasks.front());
      tasks.pop_front();
      lock.unlock();
      task();
      return true;
    }
  };
  explicit QueuedPlatform(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
  webshell::Result<> init(webshell::App&) override { return {}; }
  void install_menu_bar(webshell::App&, webshell::MenuBar) override {}
  int run(std::function<void()>) override { return 0; }
  void quit(int) override {}
  void post(std::function<void()> task) override {
    std::lock_guard lock(queue_->mutex);
    queue_->tasks.push_back(std::move(task));
    queue_->posted.notify_all();
  }
  webshell::Result<std::unique_ptr<webshell::detail::NativeWindow>> create_window(
      webshell::App&, const webshell::WindowConfig&, std::function<void()>) override {
    return webshell::fail("no windows here");
  }

 private:
  std::shared_ptr<Queue> queue_;
};
