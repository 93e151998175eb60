#pragma once
// Follows the desktop's light or dark style, as the settings portal reports it and as it changes:
// GTK's windows and the web views' pages (prefers-color-scheme) take it from GTK's settings. Where
// no portal answers, or it has no preference, GTK's own setting stays. No Cocoa counterpart: AppKit
// and WKWebView follow the system's appearance themselves. Main thread.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <optional>

#include "../color_scheme.h"
#include "gtk_owned.h"

namespace webshell::gtk {

class DesktopAppearance {
 public:
  // Starts asking at once; the answer comes later, from the main loop.
  explicit DesktopAppearance(GtkSettings* settings);
  ~DesktopAppearance();
  DesktopAppearance(const DesktopAppearance&) = delete;
  DesktopAppearance& operator=(const DesktopAppearance&) = delete;

 private:
  static void on_bus(GObject*, GAsyncResult* result, gpointer self);
  static void on_read(GObject* bus, GAsyncResult* result, gpointer self);
  static void on_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                         GVariant* parameters, gpointer self);
  void take(GVariant* value);

  Owned<GtkSettings> settings_;
  bool toolkit_prefers_dark_ = false;  // GTK's own setting, before the desktop's wish
  Owned<GCancellable> cancellable_;
  Owned<GDBusConnection> bus_;
  guint subscription_ = 0;
};

}  // namespace webshell::gtk
