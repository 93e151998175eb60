// What the GTK platform offers the portable code: screens, the cursor, decoding images, the
// standard folders, the file manager and the browser, timers and the network's return.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/x11/gdkx.h>
#include <unistd.h>

#include <climits>

#include "../path_text.h"
#include "gtk_platform.h"
#include "gtk_window_state.h"
#include "webshell/opener.h"

namespace webshell::gtk {

namespace {

// Copies a decoded pixbuf into packed RGBA, four bytes per pixel. An image without alpha gets a
// new pixbuf with every pixel opaque (FALSE means no colour is turned transparent); one with alpha
// only gains a reference, so the automatic release balances either way and the caller keeps its
// own.
Image image_of(GdkPixbuf* decoded) {
  g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_get_has_alpha(decoded)
                                    ? GDK_PIXBUF(g_object_ref(decoded))
                                    : gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
  Image image{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), {}};
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  std::size_t row = static_cast<std::size_t>(image.width) * 4;
  image.rgba.reserve(row * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    // Pixbuf rows may be padded, so the source advances by the stride while only pixel bytes are
    // copied: a width of 3 gives 12 bytes a row, and with a stride of 16 the third row starts at
    // byte 32. Widening before multiplying keeps large images from overflowing int.
    const guint8* start = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    image.rgba.insert(image.rgba.end(), start, start + row);
  }
  return image;
}

std::string executable_folder() {
  char buffer[PATH_MAX];
  // readlink adds no terminating null, so the text is bounded by the returned length. A failure
  // returns -1 and gives an empty string, not an error.
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? path_text::dirname(std::string_view(buffer, static_cast<std::size_t>(length))) : "";
}

Result<std::string> special_folder(GUserDirectory which) {
  const char* folder = g_get_user_special_dir(which);
  // GLib returns null when no such folder is configured; otherwise it keeps ownership of the
  // string, hence the copy below.
  if (!folder) return fail("this user has none");
  return std::string(folder);
}

}  // namespace

detail::PlatformTraits GtkPlatform::traits() const {
  return {.primary_is_command = false,
          .window_menu = false,
          .menu_roles = false,
          .application_hiding = false,
          .services_menu = false,
          .page_zoom_menu = true,
          .menus = detail::MenuConventions::kGnome};
}

// Nothing tells a Linux build how it was packaged.
std::optional<std::string> GtkPlatform::bundle_type() const { return std::nullopt; }

std::vector<detail::Screen> GtkPlatform::screens() const {
  GdkDisplay* display = gdk_display_get_default();
  // Only X11 reports a primary monitor here; on other displays this stays null and no screen
  // matches it in the loop.
  GdkMonitor* primary = GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_primary_monitor(display) : nullptr;
  std::vector<detail::Screen> screens;
  GListModel* list = gdk_display_get_monitors(display);
  for (guint i = 0; i < g_list_model_get_n_items(list); ++i) {
    // The list hands out a new reference for each item, which the automatic pointer releases at
    // the end of each pass.
    g_autoptr(GdkMonitor) monitor = GDK_MONITOR(g_list_model_get_item(list, i));
    screens.push_back(screen_from(monitor, monitor == primary));
  }
  return screens;
}

Result<detail::Point> GtkPlatform::cursor() const {
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display))
    return fail(ErrorKind::kUnsupported, "the cursor position is only known on X11");
  Display* x = gdk_x11_display_get_xdisplay(display);
  ::Window root, child;
  int root_x = 0, root_y = 0, win_x, win_y;
  unsigned int mask;
  // Xlib needs somewhere to write every output, but only the position relative to the root window
  // is used. No scale factor is applied to it.
  XQueryPointer(x, DefaultRootWindow(x), &root, &child, &root_x, &root_y, &win_x, &win_y, &mask);
  return detail::Point{static_cast<double>(root_x), static_cast<double>(root_y)};
}

Result<Image> GtkPlatform::decode_image(std::span<const std::uint8_t> bytes) const {
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
  g_autoptr(GError) error = nullptr;
  // Closing tells the loader that the data is complete, so it must precede asking for the result.
  // A failed write already closes the loader, which is why the short circuit may skip the close.
  // The error can still be null when no pixbuf came out, hence the fallback text.
  if (!gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) ||
      !gdk_pixbuf_loader_close(loader, &error) || !gdk_pixbuf_loader_get_pixbuf(loader))
    return fail(ErrorKind::kBadArgument,
                std::string("cannot decode the image: ") + (error ? error->message : "unknown format"));
  // The loader owns this pixbuf and is released on return, so the pixels are copied out while it
  // still lives.
  return image_of(gdk_pixbuf_loader_get_pixbuf(loader));
}

Result<std::string> GtkPlatform::standard_folder(detail::Folder folder, std::string_view identifier) const {
  using enum detail::Folder;
  switch (folder) {
    case kHome:
      return std::string(g_get_home_dir());
    case kConfig:
      return std::string(g_get_user_config_dir());
    case kData:
    case kLocalData:
      return std::string(g_get_user_data_dir());
    case kCache:
      return std::string(g_get_user_cache_dir());
    case kRuntime:
      return std::string(g_get_user_runtime_dir());
    case kTemp:
      return std::string(g_get_tmp_dir());
    // The only case that uses the identifier: with "demo" the parts are the user's state folder,
    // "demo" and "logs".
    case kAppLog:
      return path_text::join({g_get_user_state_dir(), std::string(identifier), "logs"});
    case kExecutable:
    case kResource:
      return executable_folder();
    case kDesktop:
      return special_folder(G_USER_DIRECTORY_DESKTOP);
    case kDocument:
      return special_folder(G_USER_DIRECTORY_DOCUMENTS);
    case kDownload:
      return special_folder(G_USER_DIRECTORY_DOWNLOAD);
    case kMusic:
      return special_folder(G_USER_DIRECTORY_MUSIC);
    case kPicture:
      return special_folder(G_USER_DIRECTORY_PICTURES);
    case kPublic:
      return special_folder(G_USER_DIRECTORY_PUBLIC_SHARE);
    case kTemplate:
      return special_folder(G_USER_DIRECTORY_TEMPLATES);
    case kVideo:
      return special_folder(G_USER_DIRECTORY_VIDEOS);
  }
  // Reached only by a value that matches no case; without a default label, compilers can warn when
  // a new enumerator is left out.
  return fail(ErrorKind::kUnsupported, "no such folder");
}

// The file manager has no "select this file" call we can rely on: open the folder that holds it.
void GtkPlatform::reveal(App& app, const std::string& path, std::function<void(Result<>)> done) {
  auto* opener = app.facility<Opener>();
  if (!opener) return done(fail("this application has no opener"));
  g_autofree char* folder = g_filename_to_uri(path_text::dirname(path).c_str(), nullptr, nullptr);
  if (!folder) return done(fail("the folder has no URI"));
  done(opener->open(folder));
}

// The configured opener (the desktop's default handler): the same command pages reach through
// the opener operations, so both open links alike.
void GtkPlatform::open_external(App& app, const std::string& url, std::function<void(Result<>)> done) {
  auto* opener = app.facility<Opener>();
  if (!opener) return done(fail(ErrorKind::kUnsupported, "this application has no opener"));
  // done is copied rather than moved because a failed start is reported through it right here.
  // Once started, reporting is left to the opener, so open must not also call done when it returns
  // a failure.
  if (auto started = opener->open(url, done); !started) done(started);
}

namespace {

// A one-shot main-loop timeout, removed if it goes before it fires.
class Timeout final : public detail::Pending {
 public:
  Timeout(std::chrono::milliseconds delay, std::function<void()> task) : task_(std::move(task)) {
    // GLib keeps a bare pointer to this object, so the destructor must remove the source if it is
    // still pending.
    id_ = g_timeout_add(static_cast<guint>(delay.count()), fire, this);
  }
  ~Timeout() override {
    if (id_) g_source_remove(id_);
  }

 private:
  static gboolean fire(gpointer data) {
    auto* self = static_cast<Timeout*>(data);
    // Cleared before the task runs, so that a task destroying this handle does not make the
    // destructor remove the source being dispatched. After the task, self may be gone and must not
    // be touched; the return value alone ends the source.
    self->id_ = 0;
    auto task = std::move(self->task_);  // the task may drop this handle
    task();
    return G_SOURCE_REMOVE;
  }
  std::function<void()> task_;
  // Nonzero only while the timeout is pending.
  guint id_ = 0;
};

// GIO's default network monitor, which belongs to the process; only the handlers are ours. A
// network that lets traffic through again after a captive portal's sign-in changes only its
// connectivity.
class NetworkWatch final : public detail::Pending {
 public:
  explicit NetworkWatch(std::function<void()> back) : back_(std::move(back)) {
    monitor_ = g_network_monitor_get_default();
    handler_ = g_signal_connect(monitor_, "network-changed", G_CALLBACK(changed), this);
    connectivity_handler_ =
        g_signal_connect(monitor_, "notify::connectivity", G_CALLBACK(connectivity_changed), this);
  }
  ~NetworkWatch() override {
    // The monitor outlives this object and its handlers hold a bare pointer to it, so both must be
    // disconnected here.
    g_signal_handler_disconnect(monitor_, handler_);
    g_signal_handler_disconnect(monitor_, connectivity_handler_);
  }

 private:
  static void changed(GNetworkMonitor*, gboolean available, gpointer data) {
    // Losing the network is ignored. The signal can also come while the network stays available,
    // and one change may raise both signals, so the callback must tolerate repeated calls.
    if (available) static_cast<NetworkWatch*>(data)->back_();
  }
  static void connectivity_changed(GNetworkMonitor* monitor, GParamSpec*, gpointer data) {
    if (g_network_monitor_get_connectivity(monitor) == G_NETWORK_CONNECTIVITY_FULL)
      static_cast<NetworkWatch*>(data)->back_();
  }
  std::function<void()> back_;
  GNetworkMonitor* monitor_ = nullptr;
  gulong handler_ = 0;
  gulong connectivity_handler_ = 0;
};

}  // namespace

// The caller must keep the returned handle: dropping it before the delay has passed cancels the
// task. The task runs from the main loop, not from within this call.
std::unique_ptr<detail::Pending> GtkPlatform::after(std::chrono::milliseconds delay,
                                                    std::function<void()> task) {
  return std::make_unique<Timeout>(delay, std::move(task));
}

// The watch lasts as long as the returned handle. Nothing is called at the start, even if the
// network is already up; connectivity() gives the current state.
std::unique_ptr<detail::Pending> GtkPlatform::watch_network(std::function<void()> back) {
  return std::make_unique<NetworkWatch>(std::move(back));
}

detail::Connectivity GtkPlatform::connectivity() const {
  switch (g_network_monitor_get_connectivity(g_network_monitor_get_default())) {
    // GIO's "local" means there is no route to the internet, so it counts as no connection even if
    // a local network is reachable.
    case G_NETWORK_CONNECTIVITY_LOCAL:
      return detail::Connectivity::kNone;
    case G_NETWORK_CONNECTIVITY_LIMITED:
      return detail::Connectivity::kLimited;
    case G_NETWORK_CONNECTIVITY_PORTAL:
      return detail::Connectivity::kPortal;
    case G_NETWORK_CONNECTIVITY_FULL:
      return detail::Connectivity::kFull;
  }
  return detail::Connectivity::kUnknown;
}

}  // namespace webshell::gtk
