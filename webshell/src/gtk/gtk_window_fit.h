#pragma once
// A new window fitted to the screen it opens on (window_fit.h has the rule): sized before it is
// shown, to the work area of the monitor it will most likely open on; on X11, where GTK 4 has no
// window positions, its frame is moved to the middle of the work area once the window manager has
// framed it, and the size is fitted again with the frame's real size. A Wayland compositor places
// windows itself and tells nothing of its own decorations. Main thread.
#include <gtk/gtk.h>

#include "../platform.h"

namespace webshell::gtk {

struct FitRequest {
  GtkWidget* page = nullptr;  // the widget the sizes are of (the web view), inside `window`
  detail::Size size, minimum;
  int above_page = 0;            // what the window itself puts above the page: a menu bar, its own title bar
  bool draws_own_frame = false;  // client-side decorations: no frame comes from outside
};

void fit_to_screen(GtkWindow* window, const FitRequest& request);

}  // namespace webshell::gtk
