#include "gtk_platform.h"

#include <epoxy/gl.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <libintl.h>
#include <malloc.h>

#include <clocale>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../rendering_choice.h"
#include "../web_sandbox.h"
#include "bridge_protocol.h"
#include "gtk_downloads.h"
#include "gtk_scheme.h"

namespace webshell::gtk {

namespace {

constexpr char kGtkTextDomain[] = "gtk40";  // GTK 4's own catalogue

std::string data_folder(const char* base, const std::string& identifier) {
  g_autofree char* path = g_build_filename(base, identifier.c_str(), nullptr);
  return path;
}

// Website data holds the session's cookies: only the user may enter its folders, whatever the
// umask, and folders made by an earlier version are mended.
void make_owner_only_folder(const std::string& folder) {
  g_mkdir_with_parents(folder.c_str(), 0700);
  g_chmod(folder.c_str(), 0700);
}

// <prefix>/lib/<executable name>/page-bridge/ beside <prefix>/bin/, and nowhere else (the build
// tree has the same layout).
Result<std::string> extension_folder() {
  g_autofree char* executable = g_file_read_link("/proc/self/exe", nullptr);
  if (!executable) return fail("cannot find the executable's own folder");
  g_autofree char* bin = g_path_get_dirname(executable);
  g_autofree char* name = g_path_get_basename(executable);
  g_autofree char* folder = g_build_filename(bin, "..", "lib", name, "page-bridge", nullptr);
  g_autofree char* file = g_build_filename(folder, WEBSHELL_BRIDGE_EXTENSION_FILE, nullptr);
  if (!g_file_test(file, G_FILE_TEST_IS_REGULAR))
    return fail(std::string("the page bridge is not at ") + file);
  return std::string(folder);
}

// The application's catalogue is <prefix>/share/locale/<language>/LC_MESSAGES/<executable name>.mo
// beside <prefix>/bin/ (the build tree has the same layout), and it is the program's text domain.
// GLib decides once, at the first text anything translates, whether to translate GTK's own texts
// (its dialogs, and the words of the menu bar that are GTK's): only into a language the program's
// domain has too, so that a window never mixes two. The locale (as GTK sets it when it starts) and
// the domain are in place before then. Returns the domain.
std::string use_application_catalogue() {
  setlocale(LC_ALL, "");
  g_autofree char* executable = g_file_read_link("/proc/self/exe", nullptr);
  if (!executable) return {};
  g_autofree char* bin = g_path_get_dirname(executable);
  g_autofree char* name = g_path_get_basename(executable);
  g_autofree char* locale = g_build_filename(bin, "..", "share", "locale", nullptr);
  bindtextdomain(name, locale);
  bind_textdomain_codeset(name, "UTF-8");
  textdomain(name);
  return name;
}

// An installed program finds its icon in the icon theme under its identifier, at every size, and
// windows and the About panel take it from there; one run from its build folder has none.
bool icon_in_theme(const std::string& identifier) {
  GtkIconTheme* theme = gtk_icon_theme_get_for_display(gdk_display_get_default());
  if (!gtk_icon_theme_has_icon(theme, identifier.c_str())) return false;
  gtk_window_set_default_icon_name(identifier.c_str());
  return true;
}

Owned<GdkTexture> texture_of(const RawAsset& png) {
  auto bytes = png.load();
  if (!bytes) return nullptr;
  g_autoptr(GBytes) data = g_bytes_new(bytes->data(), bytes->size());
  return adopt(gdk_texture_new_from_bytes(data, nullptr));
}

gboolean quit_on_signal(gpointer platform) {
  static_cast<GtkPlatform*>(platform)->quit(0);
  return G_SOURCE_CONTINUE;
}

// GL_RENDERER of a context made on the display, or nothing when the display offers no GL.
std::optional<std::string> gl_renderer(GdkDisplay* display) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkGLContext) context = gdk_display_create_gl_context(display, &error);
  if (!context || !gdk_gl_context_realize(context, &error)) return std::nullopt;
  gdk_gl_context_make_current(context);
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::optional<std::string> renderer;
  if (name) renderer = name;
  gdk_gl_context_clear_current();
  return renderer;
}

// Drawing in software, every page frame is a new window-sized image: below these thresholds glibc
// maps and unmaps each one afresh, and the page faults cost more CPU than the drawing.
void keep_frames_in_the_heap() {
  constexpr int kMiB = 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, 32 * kMiB);
  mallopt(M_TRIM_THRESHOLD, 64 * kMiB);
}

// WebKit fades its overlay scrollbars in and out at the display's rate for seconds after a page
// loads, changes size or scrolls; drawn in software, every step is a full-window repaint in the UI
// process and a copy in the web process (about a third of the live panel's CPU, measured with
// bench/run's live case). Scrollbars that stay drawn cost nothing between changes; WebKit takes the
// setting from GTK's for its web processes.
void draw_scrollbars_still() {
  g_object_set(gtk_settings_get_default(), "gtk-overlay-scrolling", FALSE, nullptr);
}

// Keeps GL out of this process and the processes it starts (GDK reads the setting when it starts),
// as the running GTK spells it, beside the user's own names.
void switch_off_gdk_gl() {
  auto wanted = detail::gdk_gl_switch(gtk_get_major_version(), gtk_get_minor_version());
  std::string variable(wanted.variable);
  const char* given = g_getenv(variable.c_str());
  std::optional<std::string_view> names;
  if (given) names = given;
  if (auto value = detail::with_gdk_name(names, wanted.name))
    g_setenv(variable.c_str(), value->c_str(), TRUE);
}

// Device nodes through which a GL driver reaches a GPU: DRM's, NVIDIA's own and WSL's.
bool has_gpu_device() {
  if (g_file_test("/dev/nvidiactl", G_FILE_TEST_EXISTS) || g_file_test("/dev/dxg", G_FILE_TEST_EXISTS))
    return true;
  g_autoptr(GDir) dri = g_dir_open("/dev/dri", 0, nullptr);
  if (!dri) return false;
  while (const char* name = g_dir_read_name(dri))
    if (g_str_has_prefix(name, "renderD") || g_str_has_prefix(name, "card")) return true;
  return false;
}

// On the light path this process never draws with GL, yet GDK opens a GL display beside the
// window system's to choose its visual, and WebKit opens another to ask it for the DRM device:
// each loads the GL driver, whose relocated code (Mesa's LLVM, about 8 MB) then stays private to
// the process for good. Known before the display opens, the path lets both be told not to (GTK
// 4.8 has no other switch than a debug flag). Without the DMA-BUF renderer WebKit never
// composites, as on this path anyway; a render device named where there is none spares the
// display WebKit would open to find none.
void keep_gl_out_of_this_process() {
  switch_off_gdk_gl();
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", TRUE);
  g_setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", FALSE);
}

// WebKit's web processes open the display with GTK as well, and GDK probes GL there (EGL, then
// GLX) although WebKit draws pages through a GL display of its own, or none: each web process
// loaded the driver twice for nothing (a spare process held 25 MB of its own instead of 12, and
// spent 0.04 CPU-s more starting). The environment reaches only processes started after this;
// the opener runs the user's programs in the environment the application started with.
void keep_gdk_gl_out_of_web_processes() { switch_off_gdk_gl(); }

// Before the display opens: what can be decided without loading a GL driver.
std::optional<detail::RenderingPath> rendering_before_display(std::optional<std::string_view> user_renderer) {
  auto settled = detail::choose_rendering_before_probe(user_renderer, has_gpu_device());
  if (settled == detail::RenderingPath::light) keep_gl_out_of_this_process();
  return settled;
}

// Must run before the first window: GTK reads GSK_RENDERER once, when it makes its first renderer.
// A renderer the user named to GTK is kept and decides alone.
detail::RenderingPath choose_rendering_path(GdkDisplay* display,
                                            std::optional<std::string_view> user_renderer,
                                            std::optional<detail::RenderingPath> settled) {
  std::optional<std::string> renderer;
  if (!settled) renderer = gl_renderer(display);
  auto path = settled ? *settled : detail::choose_rendering(renderer, user_renderer);
  if (path == detail::RenderingPath::light) {
    // GTK 4 names its renderer only through the environment; this runs before WebKit starts any
    // thread of its own.
    if (!user_renderer) g_setenv("GSK_RENDERER", "cairo", TRUE);
    keep_frames_in_the_heap();
    draw_scrollbars_still();
  }
  g_debug("GL renderer %s, user renderer %s: %s path", renderer ? renderer->c_str() : "(not probed or none)",
          user_renderer ? std::string(*user_renderer).c_str() : "(unset)",
          path == detail::RenderingPath::light ? "light" : "GPU");
  return path;
}

// Frames a window paints on the light path leave their window-sized images free in the heap
// (keep_frames_in_the_heap), ready for the next frame: every repaint of a live panel reuses them
// (three images, about 13 MB at 1280 by 800). A window that has painted nothing for half a minute
// (minimised, covered, or a panel that sits still) gives them back to the system. Not sooner: a
// panel that updates every few seconds would fault them in again each time (measured: 9 ms of CPU
// per repaint, a quarter more CPU for the live panel than keeping them).
constexpr guint kStillSeconds = 30;

class HeapTrimWhenStill {
 public:
  explicit HeapTrimWhenStill(GdkFrameClock* clock) : clock_(GDK_FRAME_CLOCK(g_object_ref(clock))) {
    painted_handler_ = g_signal_connect_swapped(clock_.get(), "after-paint", G_CALLBACK(on_paint), this);
  }
  ~HeapTrimWhenStill() {
    g_signal_handler_disconnect(clock_.get(), painted_handler_);
    if (check_) g_source_remove(check_);
  }
  HeapTrimWhenStill(const HeapTrimWhenStill&) = delete;
  HeapTrimWhenStill& operator=(const HeapTrimWhenStill&) = delete;

 private:
  // painted_ means painted again since the check was set, so a window is trimmed 30 to 60 s after
  // its last frame.
  static void on_paint(HeapTrimWhenStill* self) {
    if (self->check_)
      self->painted_ = true;
    else
      self->check_ = g_timeout_add_seconds(kStillSeconds, check, self);
  }
  static gboolean check(gpointer data) {
    auto* self = static_cast<HeapTrimWhenStill*>(data);
    if (std::exchange(self->painted_, false)) return G_SOURCE_CONTINUE;
    self->check_ = 0;
    malloc_trim(0);
    return G_SOURCE_REMOVE;
  }

  Owned<GdkFrameClock> clock_;
  gulong painted_handler_ = 0;
  guint check_ = 0;
  bool painted_ = false;
};

}  // namespace

void trim_heap_when_still(GtkWindow* window) {
  auto attach = +[](GtkWidget* widget, gpointer) {
    g_object_set_data_full(
        G_OBJECT(widget), "webshell-heap-trim", new HeapTrimWhenStill(gtk_widget_get_frame_clock(widget)),
        +[](gpointer trim) { delete static_cast<HeapTrimWhenStill*>(trim); });
  };
  // The watch lives as long as the window's frame clock: GDK destroys the clock's handlers with its
  // surface, after "unrealize", and a window realised again has a new clock.
  auto detach = +[](GtkWidget* widget, gpointer) {
    g_object_set_data(G_OBJECT(widget), "webshell-heap-trim", nullptr);
  };
  g_signal_connect(window, "realize", G_CALLBACK(attach), nullptr);
  g_signal_connect(window, "unrealize", G_CALLBACK(detach), nullptr);
  if (gtk_widget_get_realized(GTK_WIDGET(window))) attach(GTK_WIDGET(window), nullptr);
}

Result<> GtkPlatform::init(App& app) {
  text_domain_ = use_application_catalogue();
  const char* user = g_getenv("GSK_RENDERER");
  std::optional<std::string> user_renderer;
  if (user && *user) user_renderer = user;
  auto settled = rendering_before_display(user_renderer);
  if (!gtk_init_check()) return fail("cannot open the display");
  // Asked now, so the answer is in before the first window draws.
  appearance_.emplace(gtk_settings_get_default());
  web_.rendering = choose_rendering_path(gdk_display_get_default(), user_renderer, settled);
  keep_gdk_gl_out_of_web_processes();
  const auto& id = app.context().identity.identifier;
  // Uniqueness is ours (the hand-over socket), not the session bus's.
  application_ = adopt(gtk_application_new(g_application_id_is_valid(id.c_str()) ? id.c_str() : nullptr,
                                           G_APPLICATION_NON_UNIQUE));
  if (!application_) return fail("cannot create the application object");
  if (!app.context().identity.name.empty()) g_set_application_name(app.context().identity.name.c_str());
  // Before the web context: where WebKit's sandbox cannot start, WebKit would end the program at
  // its first page with words of its own.
  if (auto sandbox = detail::check_web_sandbox(); !sandbox) return sandbox;
  if (auto made = make_web_state(app); !made) return made;
  if (!icon_in_theme(id)) {
    web_.icon = texture_of(app.context().window_icon);
    about_logo_ = texture_of(app.context().logo);
  }
  g_unix_signal_add(SIGTERM, quit_on_signal, this);
  g_unix_signal_add(SIGINT, quit_on_signal, this);
  return {};
}

void GtkPlatform::install_menu_bar(App& app, detail::MenuSnapshot bar) {
  menu_bar_ = std::move(bar);
  const auto& context = app.context();
  actions_ = {.application = application_.get(),
              .identity = context.identity,
              .description = context.description,
              .website = context.website,
              .translate = [this](std::string_view text) { return translate(text); },
              .quit = [this] { quit(0); },
              .help = [this, &app] { open_external(app, app.context().help_url, [](Result<>) {}); },
              .open = [this, &app](const std::string& url) { open_external(app, url, [](Result<>) {}); },
              .logo = about_logo_.get()};
  add_application_actions(application_.get(), actions_);
  // Only standard items: the model needs no actions of its own.
  menu_model_ = std::move(make_menu(menu_bar_, "app-bar", {}).model);
  // GTK takes the bar once the application is registered, which "startup" marks.
  g_signal_connect(application_.get(), "startup", G_CALLBACK(+[](GApplication* application, gpointer model) {
                     gtk_application_set_menubar(GTK_APPLICATION(application), G_MENU_MODEL(model));
                   }),
                   menu_model_.get());
}

Result<> GtkPlatform::make_web_state(App& app) {
  const auto& id = app.context().identity.identifier;
  std::string data = data_folder(g_get_user_data_dir(), id);
  std::string cache = data_folder(g_get_user_cache_dir(), id);
  make_owner_only_folder(data);
  make_owner_only_folder(cache);
  page_zoom_.emplace(std::filesystem::path(data) / "page-zoom");
  web_.zoom = &*page_zoom_;
  web_.session = adopt(webkit_network_session_new(data.c_str(), cache.c_str()));
  // The session folder alone keeps web storage; cookies need their own persistent store.
  std::string cookies = data + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(web_.session.get()),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  handle_downloads(web_.session.get());
  web_.app = &app;

  web_.context = adopt(webkit_web_context_new());
  register_local_scheme(web_.context.get(), app.context().assets);
  allow_notifications_from(web_.context.get(), web_.notification_origins);
  web_.spelling = std::make_shared<Spelling>(web_.context.get(), app.context().spelling_languages);
  web_.app_name = app.context().identity.name;
  return load_page_bridge(app);
}

// The page bridge lives in a web-process extension, which must be known before the first web
// process starts, and names the page behind each script dialog, so every window needs it. Without
// its folder in the sandbox WebKit silently skips it.
Result<> GtkPlatform::load_page_bridge(App& app) {
  const auto& config = app.context().bridge;
  const auto& shell_only = app.context().shell_only;
  web_.shell_only = shell_only;
  auto folder = extension_folder();
  if (!folder) return std::unexpected(folder.error());
  webkit_web_context_add_path_to_sandbox(web_.context.get(), folder->c_str(), TRUE);
  webkit_web_context_set_web_process_extensions_directory(web_.context.get(), folder->c_str());
  auto strings = [](GVariantBuilder& builder, const auto& texts) {
    g_variant_builder_init(&builder, G_VARIANT_TYPE_STRING_ARRAY);
    for (const auto& text : texts) g_variant_builder_add(&builder, "s", text.c_str());
  };
  GVariantBuilder link_origins, origins, prefixes;
  strings(link_origins, link_listener_origins(config));
  strings(origins, config.permissions.origins);
  strings(prefixes, shell_only);
  webkit_web_context_set_web_process_extensions_initialization_user_data(
      web_.context.get(),
      g_variant_new(kSettingsType, config.global_name.c_str(), &link_origins, &origins, &prefixes));
  if (!config.global_name.empty()) web_.bridged = &app;
  return {};
}

int GtkPlatform::run(std::function<void()> launched) {
  launched_ = std::move(launched);
  g_signal_connect(application_.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                     auto* platform = static_cast<GtkPlatform*>(self);
                     if (auto once = std::exchange(platform->launched_, nullptr)) once();
                   }),
                   this);
  // No arguments: they belong to the program, not to GApplication's own parsing.
  int loop_status = g_application_run(G_APPLICATION(application_.get()), 0, nullptr);
  return status_ != 0 ? status_ : loop_status;
}

void GtkPlatform::quit(int status) {
  post([this, status] {
    status_ = status;
    g_application_quit(G_APPLICATION(application_.get()));
  });
}

void GtkPlatform::post(std::function<void()> task) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

Result<std::unique_ptr<detail::NativeWindow>> GtkPlatform::create_window(App&, const WindowConfig& config,
                                                                         std::function<void()> gone) {
  return make_window(*this, web_, config, menu_bar_, std::move(gone));
}

// The application's catalogue first, then GTK's for the words that are GTK's own.
std::string GtkPlatform::translate(std::string_view text) const {
  std::string original(text);
  const char* own =
      text_domain_.empty() ? original.c_str() : g_dgettext(text_domain_.c_str(), original.c_str());
  if (own != original.c_str()) return own;
  return g_dgettext(kGtkTextDomain, original.c_str());
}

}  // namespace webshell::gtk

// The entry point the executable looks up when it loads this backend.
extern "C" __attribute__((visibility("default"))) webshell::detail::Platform* webshell_gtk_make_platform() {
  return new webshell::gtk::GtkPlatform();
}
