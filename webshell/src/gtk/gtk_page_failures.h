#pragma once
// A page that could not be shown, or stopped answering, on WebKitGTK: the kind of a failed load
// (load_errors.h), certificate failures, and the web process's responsiveness, reported to the
// window's controller. Main thread.
#include <webkit/webkit.h>

#include "../window_controller.h"

namespace webshell::gtk {

// Connects the view's reports to `controller`, which outlives the connections (see
// stop_reporting_page_failures).
void report_page_failures(WebKitWebView* view, detail::WindowController& controller);
void stop_reporting_page_failures(WebKitWebView* view, detail::WindowController& controller);

// What kind of failure a failed load's error names.
detail::LoadFailure failure_of(const GError* error);

}  // namespace webshell::gtk
