#pragma once
// The permission table (permission_table.h) on WebKitGTK: the view's permission requests and
// queries, full screen, and the notifications the table grants, shown through the desktop's
// notification service. Main thread.
#include <webkit/webkit.h>

#include <memory>
#include <string>
#include <vector>

#include "../window_controller.h"

namespace webshell::gtk {

// Connects the view's requests to `controller`, which outlives the connections (see
// stop_answering_permissions).
void answer_permissions(WebKitWebView* view, detail::WindowController& controller);
void stop_answering_permissions(WebKitWebView* view, detail::WindowController& controller);

// Origins whose notifications every new web process of `context` allows before any page asks;
// windows add theirs as they are made.
using NotificationOrigins = std::shared_ptr<std::vector<std::string>>;
void allow_notifications_from(WebKitWebContext* context, const NotificationOrigins& origins);

}  // namespace webshell::gtk
