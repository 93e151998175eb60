// Platforms without a display, for the portable code's tests and fuzzers: fixed screens and
// folders, windows that are plain values, and a record of what was asked of them.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"

namespace webshell::testing {

struct StandInWindowRecord {
  std::string uri = "app://localhost/index.html";
  std::string title = "Janela";
  detail::Placement frame{detail::Point{100, 50}, {1300, 860}};
  detail::Placement content{detail::Point{110, 80}, {1280, 824}};
  detail::Placement web_view{detail::Point{0, 24}, {1280, 800}};
  detail::WindowState state{.visible = true,
                            .resizable = true,
                            .closable = true,
                            .decorated = true,
                            .enabled = true,
                            .minimizable = true,
                            .maximizable = true};
  std::vector<std::string> scripts;
  std::vector<std::string> loads;
  std::vector<bool> reloads;     // each one's bypass_cache
  std::optional<Notice> notice;  // the one shown, if any
  std::function<void(detail::NoticeAnswer)> notice_answered;
  int notices_shown = 0;  // how often one was put up (each is announced)
  int processes_ended = 0;
  // Its action, and its close button.
  void notice_chosen() const { notice_answered(detail::NoticeAnswer::kAction); }
  void notice_closed() const { notice_answered(detail::NoticeAnswer::kClosed); }
  std::vector<detail::MenuSnapshot> popups;
  std::vector<detail::Point> popup_points;
  std::vector<detail::MenuSnapshot> bars;
  detail::MenuChosen chosen;  // of the last menu shown
};

class StandInWindow final : public detail::NativeWindow {
 public:
  explicit StandInWindow(std::shared_ptr<StandInWindowRecord> record) : record_(std::move(record)) {}
  bool visible_and_not_minimised() const override {
    return record_->state.visible && !record_->state.minimised;
  }
  void present(const std::string&) override {}
  void load(const std::string& uri) override {
    record_->uri = uri;
    record_->loads.push_back(uri);
  }
  std::string uri() const override { return record_->uri; }
  void run_script(const std::string& script) override { record_->scripts.push_back(script); }
  std::string title() const override { return record_->title; }
  std::string theme() const override { return "light"; }
  double scale() const override { return 1; }
  detail::Placement frame() const override { return record_->frame; }
  detail::Placement content_rect() const override { return record_->content; }
  detail::Placement web_view_rect() const override { return record_->web_view; }
  detail::WindowState state() const override { return record_->state; }
  std::optional<detail::Screen> screen() const override { return std::nullopt; }
  void toggle_maximize() override { record_->state.maximised = !record_->state.maximised; }
  Result<> show_menu(const detail::MenuSnapshot& menu, detail::Point at, detail::MenuChosen chosen) override {
    record_->popups.push_back(menu);
    record_->popup_points.push_back(at);
    record_->chosen = std::move(chosen);
    return {};
  }
  Result<> set_menu_bar(const detail::MenuSnapshot& menu, detail::MenuChosen chosen) override {
    record_->bars.push_back(menu);
    record_->chosen = std::move(chosen);
    return {};
  }
  void show_notice(const Notice& notice, std::function<void(detail::NoticeAnswer)> answered) override {
    record_->notice = notice;
    record_->notice_answered = std::move(answered);
    ++record_->notices_shown;
  }
  void hide_notice() override {
    record_->notice.reset();
    record_->notice_answered = nullptr;
  }
  void reload(bool bypass_cache) override { record_->reloads.push_back(bypass_cache); }
  void end_web_process() override { ++record_->processes_ended; }

 private:
  std::shared_ptr<StandInWindowRecord> record_;
};

// Timers and network reports the test sets off by hand; a dropped handle cancels its own.
struct StandInClock {
  struct Timer {
    std::chrono::milliseconds delay;
    std::function<void()> task;
    bool cancelled = false;
  };
  std::vector<std::shared_ptr<Timer>> timers;  // every one ever set, in order
  std::vector<std::shared_ptr<std::function<void()>>> network_watches;
  std::chrono::steady_clock::time_point now{};  // moved on by the test

  // The timers still waiting, oldest first.
  std::vector<std::shared_ptr<Timer>> waiting() const {
    std::vector<std::shared_ptr<Timer>> result;
    for (const auto& timer : timers)
      if (!timer->cancelled && timer->task) result.push_back(timer);
    return result;
  }
  // Runs the oldest waiting timer; false when none waits.
  bool fire_next() {
    auto ready = waiting();
    if (ready.empty()) return false;
    auto task = std::exchange(ready.front()->task, nullptr);
    task();
    return true;
  }
  void network_back() {
    for (const auto& watch : std::vector(network_watches))
      if (*watch) (*watch)();
  }
};

// Fixed screens, cursor and folders, an image "decoder", a file manager and a browser that only
// record, and a clock the test turns.
class StandInServices : public detail::Platform {
 public:
  detail::PlatformTraits platform_traits;
  std::vector<std::string> revealed;
  std::vector<std::string> opened;
  StandInClock clock;
  detail::Connectivity network = detail::Connectivity::kUnknown;

  detail::Connectivity connectivity() const override { return network; }
  detail::PlatformTraits traits() const override { return platform_traits; }
  std::string translate(std::string_view text) const override { return std::string(text); }
  std::optional<std::string> bundle_type() const override { return std::nullopt; }
  std::vector<detail::Screen> screens() const override {
    return {{"left", {0, 0}, {1920, 1080}, 1, false}, {"right", {1920, 0}, {2560, 1440}, 2, true}};
  }
  Result<detail::Point> cursor() const override { return detail::Point{12, 34}; }
  // "Decodes" a two-byte header (width, height) of opaque grey pixels.
  Result<Image> decode_image(std::span<const std::uint8_t> bytes) const override {
    if (bytes.size() != 2) return fail(ErrorKind::kBadArgument, "cannot decode the image: unknown format");
    return Image{bytes[0], bytes[1],
                 std::vector<std::uint8_t>(static_cast<std::size_t>(bytes[0]) * bytes[1] * 4, 128)};
  }
  Result<std::string> standard_folder(detail::Folder folder, std::string_view identifier) const override {
    using enum detail::Folder;
    if (folder == kTemplate) return fail(ErrorKind::kUnsupported, "none here");
    if (folder == kMusic) return fail("this user has none");
    if (folder == kAppLog) return "/home/u/.local/state/" + std::string(identifier) + "/logs";
    return folder == kConfig ? std::string("/home/u/.config") : std::string("/home/u");
  }
  void reveal(App&, const std::string& path, std::function<void(Result<>)> done) override {
    revealed.push_back(path);
    done({});
  }
  void open_external(App&, const std::string& url, std::function<void(Result<>)> done) override {
    opened.push_back(url);
    done({});
  }
  std::unique_ptr<detail::Pending> after(std::chrono::milliseconds delay,
                                         std::function<void()> task) override {
    auto timer = std::make_shared<StandInClock::Timer>(StandInClock::Timer{delay, std::move(task)});
    clock.timers.push_back(timer);
    return std::make_unique<Handle>([timer] { timer->cancelled = true; });
  }
  std::chrono::steady_clock::time_point now() const override { return clock.now; }
  std::unique_ptr<detail::Pending> watch_network(std::function<void()> back) override {
    auto watch = std::make_shared<std::function<void()>>(std::move(back));
    clock.network_watches.push_back(watch);
    return std::make_unique<Handle>([watch] { *watch = nullptr; });
  }

 private:
  class Handle final : public detail::Pending {
   public:
    explicit Handle(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~Handle() override { cancel_(); }

   private:
    std::function<void()> cancel_;
  };
};

class StandInPlatform final : public StandInServices {
 public:
  // What the windows made on this platform are like, by label; shared with the test.
  std::map<std::string, std::shared_ptr<StandInWindowRecord>> windows;

  Result<> init(App&) override { return {}; }
  void install_menu_bar(App&, detail::MenuSnapshot) override {}
  int run(std::function<void()> launched) override {
    if (launched) launched();
    return 0;
  }
  void quit(int) override {}
  void post(std::function<void()>) override {}
  Result<std::unique_ptr<detail::NativeWindow>> create_window(App&, const WindowConfig& config,
                                                              std::function<void()>) override {
    auto& record = windows[config.label];
    if (!record) record = std::make_shared<StandInWindowRecord>();
    record->uri = config.url;
    record->title = config.title;
    return std::make_unique<StandInWindow>(record);
  }
};

}  // namespace webshell::testing

// A platform with no windows and a main loop the test turns by hand (posted tasks queue up until
// the test runs them).
class QueuedPlatform final : public webshell::testing::StandInServices {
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
  void install_menu_bar(webshell::App&, webshell::detail::MenuSnapshot) override {}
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
