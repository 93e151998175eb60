#include "webshell/window.h"

#include <url/url.h>

#include "app_impl.h"
#include "platform.h"

namespace webshell {

Window::Window(App& app, std::string label) : app_(app), label_(std::move(label)) {}

Window::~Window() = default;

void Window::release_native() { native_.reset(); }

Result<std::shared_ptr<Window>> Window::create(App& app, WindowConfig config) {
  if (!app.on_main_thread()) return fail("windows are created on the main thread");
  if (app.window(config.label)) return fail("a window labelled '" + config.label + "' exists already");

  std::shared_ptr<Window> window(new Window(app, config.label));
  auto& state = app.impl();
  auto forget = [&app, label = config.label] {
    auto& s = app.impl();
    std::shared_ptr<Window> gone;
    {
      std::lock_guard lock(s.windows_mutex);
      auto found = s.windows.find(label);
      if (found == s.windows.end()) return;
      gone = std::move(found->second);
      s.windows.erase(found);
    }
    gone->release_native();
  };
  auto native = state.platform->create_window(app, config, std::move(forget));
  if (!native) return std::unexpected(native.error());
  window->native_ = std::move(*native);
  std::lock_guard lock(state.windows_mutex);
  state.windows.emplace(config.label, window);
  return window;
}

Result<> Window::focus(const std::string& activation_token) {
  if (!app_.on_main_thread()) {
    app_.post([&app = app_, label = label_, activation_token] {
      if (auto window = app.window(label)) (void)window->focus(activation_token);
    });
    return {};
  }
  if (!native_) return fail("the window is gone");
  if (native_->visible_and_not_minimised()) native_->present(activation_token);
  return {};
}

Result<> Window::navigate(const url::Url& target) {
  if (!app_.on_main_thread()) {
    app_.post([&app = app_, label = label_, href = target.href()] {
      if (auto window = app.window(label); window && window->native()) window->native()->load(href);
    });
    return {};
  }
  if (!native_) return fail("the window is gone");
  native_->load(target.href());
  return {};
}

namespace detail {

NavigationVerdict navigation_verdict(const NavigationPolicy& policy, std::string_view target,
                                     const NavigationContext& context) {
  if (!policy) return true;
  // A navigation nobody could judge does not happen.
  auto parsed = url::parse(target);
  if (!parsed) return false;
  try {
    return policy({*parsed, context.frame, context.user_initiated, context.new_window, context.initiator,
                   context.recovering});
  } catch (...) {
    return false;  // never let an exception cross into the web view's callback
  }
}

}  // namespace detail

}  // namespace webshell
