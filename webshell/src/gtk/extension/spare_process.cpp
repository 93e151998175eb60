#include "spare_process.h"

#include <unistd.h>

namespace webshell::gtk {

namespace {

// Once WebKit has moved a page to a process of its own for another site, it starts a spare web
// process after each top-level load (WebPageProxy::didFinishLoadForFrame ->
// WebProcessPool::prewarmProcess) so that the next navigation need not wait for one. WebKitGTK 6.0
// always sandboxes its web processes, and WebProcessPool::tryTakePrewarmedProcess refuses a
// pre-warmed process whenever the sandbox is on: the spare is never used, yet it lives, with its
// sandbox helpers, until the application quits (about 25 MB of its own and five more processes).
// No public setting or variable turns prewarming off. A process that has been given no page this
// long after it started is that spare, and it ends itself. WebKit tells no view of it (the process
// had none), so it is never taken for a page that crashed; a page that does need a process gets a
// new one, as it does anyway.
constexpr guint kUnusedSeconds = 10;

struct Use {
  bool had_page = false;
};

void on_page_created(WebKitWebProcessExtension*, WebKitWebPage*, gpointer use) {
  static_cast<Use*>(use)->had_page = true;
}

gboolean end_if_unused(gpointer use) {
  if (!static_cast<Use*>(use)->had_page) _exit(0);  // nothing of WebKit's to save or close
  return G_SOURCE_REMOVE;
}

}  // namespace

void end_when_unused(WebKitWebProcessExtension* extension) {
  auto* use = new Use;  // lives as long as the process
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), use);
  g_timeout_add_seconds(kUnusedSeconds, end_if_unused, use);
}

}  // namespace webshell::gtk
