#pragma once
// The page bridge's transport on GTK: carries each web view's invocations from the web-process
// extension to the shared bridge host, with the window label of the receiving view and what WebKit
// reports of the calling frame, and the host's replies back.
#include <webkit/webkit.h>

#include <string>

#include "webshell/app.h"

namespace webshell::gtk {

// Main thread. Answers the view's invocations as coming from the window labelled `label`.
void attach_page_bridge(App& app, WebKitWebView* view, const std::string& label);

}  // namespace webshell::gtk
