#pragma once
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../page_zoom.h"
#include "../platform.h"
#include "../rendering_choice.h"
#include "gtk_appearance.h"
#include "gtk_bridge.h"
#include "gtk_menu.h"
#include "gtk_owned.h"
#include "gtk_permissions.h"
#include "gtk_spelling.h"

namespace webshell::gtk {

// Shared web state of every window: one context (local scheme) and one persistent session.
struct WebState {
  Owned<WebKitWebContext> context;
  Owned<WebKitNetworkSession> session;
  Owned<GdkTexture> icon;  // the built-in window icon, when the icon theme has none of the application's
  App* bridged = nullptr;  // the application whose bridge pages get; null: none
  detail::RenderingPath rendering = detail::RenderingPath::gpu;
  detail::PageZoom* zoom = nullptr;     // the application's page zoom
  std::vector<std::string> shell_only;  // address prefixes only the shell loads
  App* app = nullptr;                   // whose browser and file manager the windows' notices lead to
  NotificationOrigins notification_origins = std::make_shared<std::vector<std::string>>();
  std::string app_name;                // names the shell's own pages in their dialogs
  std::shared_ptr<Spelling> spelling;  // the context's, started by the first window typed in
};

class GtkPlatform final : public detail::Platform {
 public:
  Result<> init(App& app) override;
  void install_menu_bar(App& app, detail::MenuSnapshot bar) override;
  int run(std::function<void()> launched) override;
  void quit(int status) override;
  void post(std::function<void()> task) override;
  Result<std::unique_ptr<detail::NativeWindow>> create_window(App& app, const WindowConfig& config,
                                                              std::function<void()> gone) override;

  // Native services (gtk_platform_services.cpp).
  detail::PlatformTraits traits() const override;
  std::string translate(std::string_view text) const override;
  std::optional<std::string> bundle_type() const override;
  std::vector<detail::Screen> screens() const override;
  Result<detail::Point> cursor() const override;
  Result<Image> decode_image(std::span<const std::uint8_t> bytes) const override;
  Result<std::string> standard_folder(detail::Folder folder, std::string_view identifier) const override;
  void reveal(App& app, const std::string& path, std::function<void(Result<>)> done) override;
  void open_external(App& app, const std::string& url, std::function<void(Result<>)> done) override;
  std::unique_ptr<detail::Pending> after(std::chrono::milliseconds delay,
                                         std::function<void()> task) override;
  std::unique_ptr<detail::Pending> watch_network(std::function<void()> back) override;
  detail::Connectivity connectivity() const override;

  GtkApplication* application() const { return application_.get(); }

 private:
  Result<> make_web_state(App& app);
  Result<> load_page_bridge(App& app);

  Owned<GtkApplication> application_;
  std::string text_domain_;  // the application's catalogue
  std::optional<DesktopAppearance> appearance_;
  std::optional<detail::PageZoom> page_zoom_;
  WebState web_;
  Owned<GdkTexture> about_logo_;  // when the icon theme has none of the application's
  detail::MenuSnapshot menu_bar_;
  Owned<GMenu> menu_model_;
  ApplicationActions actions_;
  std::function<void()> launched_;
  int status_ = 0;
};

// The GTK objects behind a native window; defined in gtk_window.cpp. Main thread.
struct NativeParts {
  GtkWindow* window;
  WebKitWebView* view;
};
NativeParts parts_of(detail::NativeWindow& native);

// The controller of the window whose view this is, or null once the window is gone. Defined in
// gtk_window.cpp. Main thread.
detail::WindowController* window_controller_of(WebKitWebView* view);

// Whether the window whose view started `download` vouches for it: it comes from the page itself
// (its main frame, or its own origin) or from the user's click. Defined in gtk_window.cpp. Main thread.
bool window_accepts_download(WebKitDownload* download);

// On the light path: gives the heap's free frame memory back once the window stops painting.
// Main thread.
void trim_heap_when_still(GtkWindow* window);

// Defined in gtk_window.cpp.
Result<std::unique_ptr<detail::NativeWindow>> make_window(GtkPlatform& platform, const WebState& web,
                                                          const WindowConfig& config,
                                                          const detail::MenuSnapshot& menu_bar,
                                                          std::function<void()> gone);

}  // namespace webshell::gtk
