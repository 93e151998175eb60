#include "webshell/app.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app_impl.h"
#include "bridge_host.h"
#include "webshell/menu.h"

namespace webshell {

void App::Impl::finish_facilities(App& app) {
  while (initialised > 0) facilities[--initialised]->finish(app);
}

App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

App::~App() {
  impl_->finish_facilities(*this);
  impl_->bridge.reset();
  std::lock_guard lock(impl_->windows_mutex);
  impl_->windows.clear();
}

int App::run() {
  int status = impl_->platform->run([this] {
    if (!impl_->setup) return;
    if (auto done = impl_->setup(*this); !done) {
      std::fprintf(stderr, "Failed to setup app: %s\n", done.error().message.c_str());
      quit(101);
    }
  });
  impl_->finish_facilities(*this);
  return status;
}

void App::quit(int status) { impl_->platform->quit(status); }

void App::post(std::function<void()> task) { impl_->platform->post(std::move(task)); }

bool App::on_main_thread() const { return std::this_thread::get_id() == impl_->main_thread; }

std::shared_ptr<Window> App::window(std::string_view label) const {
  std::lock_guard lock(impl_->windows_mutex);
  auto found = impl_->windows.find(label);
  return found == impl_->windows.end() ? nullptr : found->second;
}

const AppContext& App::context() const { return impl_->context; }

std::string App::translate(std::string_view text) const { return impl_->platform->translate(text); }

const std::vector<std::unique_ptr<Facility>>& App::facilities() const { return impl_->facilities; }

AppBuilder::AppBuilder() = default;
AppBuilder::~AppBuilder() = default;

AppBuilder& AppBuilder::add(std::unique_ptr<Facility> facility) {
  facilities_.push_back(std::move(facility));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

AppBuilder& AppBuilder::platform(std::unique_ptr<detail::Platform> platform) {
  platform_ = std::move(platform);
  return *this;
}

Result<std::unique_ptr<App>> AppBuilder::build(AppContext context) {
  auto impl = std::make_unique<App::Impl>();
  impl->context = std::move(context);
  impl->facilities = std::move(facilities_);
  impl->setup = std::move(setup_);
  impl->platform = platform_ ? std::move(platform_) : detail::make_platform();
  std::unique_ptr<App> app(new App(std::move(impl)));
  auto& state = app->impl();

  // Facilities come before the display, so a second instance hands over without touching it.
  for (auto& facility : state.facilities) {
    if (auto ready = facility->init(*app); !ready) return std::unexpected(ready.error());
    ++state.initialised;
  }
  for (auto& facility : state.facilities) facility->all_initialised(*app);
  if (auto ready = state.platform->init(*app); !ready) return std::unexpected(ready.error());
  if (!state.context.bridge.global_name.empty()) state.bridge = std::make_unique<detail::BridgeHost>(*app);
  // The name the system reports for the running application is the identity's.
  const auto traits = state.platform->traits();
  const detail::BarOptions options{
      .translate = [&platform = *state.platform](std::string_view text) { return platform.translate(text); },
      .help = !state.context.help_url.empty()};
  state.platform->install_menu_bar(
      *app, detail::menu_bar_snapshot(detail::platform_menu_bar(state.context.identity.name, traits, options),
                                      traits.primary_is_command));
  return app;
}

namespace {

std::filesystem::path home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  const passwd* entry = ::getpwuid(::getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "/";
}

}  // namespace

std::filesystem::path data_folder(std::string_view identifier) {
#ifdef __APPLE__
  return home_folder() / "Library" / "Application Support" / identifier;
#else
  // As GLib and so WebKit find it: an absolute $XDG_DATA_HOME, otherwise ~/.local/share.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && data_home[0] == '/') return std::filesystem::path(data_home) / identifier;
  return home_folder() / ".local" / "share" / identifier;
#endif
}

}  // namespace webshell
