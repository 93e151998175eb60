// The GTK + WebKit backend is a module, loaded only once this process knows it is the first
// instance: linking WebKit into the executable would cost every second launch about 100 ms of
// library start-up before main() even runs. This file has no GTK in it. No Cocoa counterpart: the
// system's frameworks are already loaded on macOS, so that backend is linked in.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "../platform.h"

namespace webshell::detail {

namespace {

using Factory = Platform* (*)();

// <prefix>/lib/<executable name>/backend/ beside <prefix>/bin/, and nowhere else: the build tree
// lays itself out the same way, so the program never looks outside its own installation.
Result<std::string> module_path() {
  char executable[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
  if (length <= 0) return fail("cannot find the executable's own folder");
  std::string path(executable, static_cast<std::size_t>(length));
  auto slash = path.rfind('/');
  std::string bin = path.substr(0, slash), name = path.substr(slash + 1);
  return bin + "/../lib/" + name + "/backend/" WEBSHELL_BACKEND_MODULE_FILE;
}

class ModulePlatform final : public Platform {
 public:
  Result<> init(App& app) override {
    auto path = module_path();
    if (!path) return std::unexpected(path.error());
    if (::access(path->c_str(), R_OK) != 0) return fail("the window backend is not at " + *path);
    // Never closed: GTK and WebKit cannot be unloaded.
    void* module = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return fail(std::string("cannot load the window backend: ") + ::dlerror());
    auto factory = reinterpret_cast<Factory>(::dlsym(module, "webshell_gtk_make_platform"));
    if (!factory) return fail("the window backend " + *path + " has no entry point");
    owned_.reset(factory());
    auto ready = owned_->init(app);
    if (ready) hand_over_early_tasks();
    return ready;
  }

  int run(std::function<void()> launched) override { return owned_->run(std::move(launched)); }
  void install_menu_bar(App& app, detail::MenuSnapshot bar) override {
    owned_->install_menu_bar(app, std::move(bar));
  }
  Result<std::unique_ptr<NativeWindow>> create_window(App& app, const WindowConfig& config,
                                                      std::function<void()> gone) override {
    return owned_->create_window(app, config, std::move(gone));
  }

  PlatformTraits traits() const override { return owned_->traits(); }
  std::string translate(std::string_view text) const override { return owned_->translate(text); }
  std::optional<std::string> bundle_type() const override { return owned_->bundle_type(); }
  std::vector<Screen> screens() const override { return owned_->screens(); }
  Result<Point> cursor() const override { return owned_->cursor(); }
  Result<Image> decode_image(std::span<const std::uint8_t> bytes) const override {
    return owned_->decode_image(bytes);
  }
  Result<std::string> standard_folder(Folder folder, std::string_view identifier) const override {
    return owned_->standard_folder(folder, identifier);
  }
  void reveal(App& app, const std::string& path, std::function<void(Result<>)> done) override {
    owned_->reveal(app, path, std::move(done));
  }
  void open_external(App& app, const std::string& url, std::function<void(Result<>)> done) override {
    owned_->open_external(app, url, std::move(done));
  }
  std::unique_ptr<Pending> after(std::chrono::milliseconds delay, std::function<void()> task) override {
    return owned_->after(delay, std::move(task));
  }
  std::unique_ptr<Pending> watch_network(std::function<void()> back) override {
    return owned_->watch_network(std::move(back));
  }

  // Any thread. The hand-over listener starts before the backend is loaded; what it posts in
  // the meantime waits here and runs once the backend's loop does.
  void post(std::function<void()> task) override {
    std::lock_guard lock(early_tasks_mutex_);
    if (auto* platform = real_.load())
      platform->post(std::move(task));
    else
      early_tasks_.push_back(std::move(task));
  }
  void quit(int status) override {
    if (auto* platform = real_.load()) platform->quit(status);
  }

 private:
  // Under the lock, so a task posted meanwhile cannot overtake the waiting ones.
  void hand_over_early_tasks() {
    std::lock_guard lock(early_tasks_mutex_);
    for (auto& task : early_tasks_) owned_->post(std::move(task));
    early_tasks_.clear();
    real_.store(owned_.get());
  }

  std::unique_ptr<Platform> owned_;
  std::atomic<Platform*> real_{nullptr};
  std::mutex early_tasks_mutex_;
  std::vector<std::function<void()>> early_tasks_;
};

}  // namespace

std::unique_ptr<Platform> make_platform() { return std::make_unique<ModulePlatform>(); }

}  // namespace webshell::detail
