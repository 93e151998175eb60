#pragma once
// What a page asks of its window beyond navigation, answered by the window's controller (the
// permission table, the kinds of load errors, a hung page): WebKitGTK's permission requests and
// queries, full screen, notifications, certificate failures and the web process's responsiveness.
// Main thread.
#include <webkit/webkit.h>

#include <memory>
#include <string>
#include <vector>

#include "../window_controller.h"

namespace webshell::gtk {

// Connects the view's requests to `controller`, which outlives the connections (see
// stop_answering_page_requests).
void answer_page_requests(WebKitWebView* view, detail::WindowController& controller);
void stop_answering_page_requests(WebKitWebView* view, detail::WindowController& controller);

// What kind of failure a failed load's error names.
detail::LoadFailure failure_of(const GError* error);

// Origins whose notifications every new web process of `context` allows before any page asks;
// windows add theirs as they are made.
using NotificationOrigins = std::shared_ptr<std::vector<std::string>>;
void allow_notifications_from(WebKitWebContext* context, const NotificationOrigins& origins);

}  // namespace webshell::gtk
