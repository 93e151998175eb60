/*
 * Turns WebKitGTK's permission signals on a view into questions for the window controller and
 * hands its answers back to the engine. Requests are sorted by their GObject type into a
 * permission kind, state queries go by name, and full screen is a kind of its own; each handler
 * answers before it returns. Notifications also need a second route: the web context is given a
 * list of allowed origins when it asks for its initial permissions. The controller's address is
 * the user data of the view's handlers and also the key by which they are later disconnected.
 */
#include "gtk_permissions.h"

namespace webshell::gtk {

namespace {

using detail::PagePermission;
using detail::PermissionAnswer;

// WebKitGTK names neither the frame nor the origin that asks: every request is judged as from an
// unknown frame of the top-level page.
PermissionAnswer answer(detail::WindowController& controller, PagePermission kind) {
  return controller.permission_asked(kind, Frame::kUnknown);
}

// One request can cover camera and microphone together, yet takes a single answer, so both must be
// granted. With the camera denied and the microphone allowed, the result is kDeny and the
// microphone is never asked about.
PermissionAnswer answer_user_media(detail::WindowController& controller,
                                   WebKitUserMediaPermissionRequest* request) {
  // Screen capture is settled first and alone, so it is never judged as a camera.
  if (webkit_user_media_permission_is_for_display_device(request))
    return answer(controller, PagePermission::kScreenCapture);
  bool granted = true;
  if (webkit_user_media_permission_is_for_video_device(request))
    granted = answer(controller, PagePermission::kCamera) == PermissionAnswer::kGrant;
  if (webkit_user_media_permission_is_for_audio_device(request))
    granted = granted && answer(controller, PagePermission::kMicrophone) == PermissionAnswer::kGrant;
  return granted ? PermissionAnswer::kGrant : PermissionAnswer::kDeny;
}

PermissionAnswer answer_request(detail::WindowController& controller, WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request))
    return answer_user_media(controller, WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
  // Stays kOther for a request type that none of the tests below recognises, so the controller
  // still decides it.
  PagePermission kind = PagePermission::kOther;
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) kind = PagePermission::kNotifications;
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) kind = PagePermission::kGeolocation;
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) kind = PagePermission::kClipboardRead;
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) kind = PagePermission::kPointerLock;
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) kind = PagePermission::kStorageAccess;
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) kind = PagePermission::kDeviceInfo;
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) kind = PagePermission::kMediaKeys;
  return answer(controller, kind);
}

// Answered at once, so nothing is left to the engine's own default.
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  if (answer_request(*static_cast<detail::WindowController*>(data), request) == PermissionAnswer::kGrant)
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  // TRUE marks the signal as handled, so WebKit's default handler does not run after the answer.
  return TRUE;
}

// WebKitGTK asks with the top-level page's origin, whichever frame queries.
gboolean on_query_permission(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data) {
  auto state = static_cast<detail::WindowController*>(data)->permission_queried(
      webkit_permission_state_query_get_name(query));
  // Any state but kGranted is reported as denied, so a page is never told that it could still
  // prompt.
  webkit_permission_state_query_finish(query, state == detail::PermissionState::kGranted
                                                  ? WEBKIT_PERMISSION_STATE_GRANTED
                                                  : WEBKIT_PERMISSION_STATE_DENIED);
  return TRUE;
}

// TRUE keeps the window as it is.
gboolean on_enter_fullscreen(WebKitWebView*, gpointer data) {
  return answer(*static_cast<detail::WindowController*>(data), PagePermission::kFullscreen) !=
         PermissionAnswer::kGrant;
}

// A click on a notification brings the window forward with the panel focused.
void on_notification_clicked(WebKitNotification*, gpointer view) {
  // The root is null while the view is in no window; then nothing is presented.
  if (auto* window = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view)))) gtk_window_present(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

// WebKit shows it through the desktop's notification service (FALSE: its own handler does); only
// what the table granted reaches here.
gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer) {
  // Tied to the view's lifetime: a notification can outlast the view, and a click after that must
  // not reach a freed widget.
  g_signal_connect_object(notification, "clicked", G_CALLBACK(on_notification_clicked), view,
                          static_cast<GConnectFlags>(0));
  return FALSE;
}

void on_initialize_notifications(WebKitWebContext* context, gpointer data) {
  // Read through the shared pointer at each emission, so origins added after the handler was
  // connected are included.
  const auto& origins = *static_cast<NotificationOrigins*>(data);
  GList* allowed = nullptr;
  for (const auto& origin : *origins)
    allowed = g_list_prepend(allowed, webkit_security_origin_new_for_uri(origin.c_str()));
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  // The list owns one reference to each origin, released here with its nodes once the call has
  // returned.
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

}  // namespace

void answer_permissions(WebKitWebView* view, detail::WindowController& controller) {
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), &controller);
  g_signal_connect(view, "query-permission-state", G_CALLBACK(on_query_permission), &controller);
  g_signal_connect(view, "enter-fullscreen", G_CALLBACK(on_enter_fullscreen), &controller);
  // The handler ignores the controller, but passing it lets stop_answering_permissions find this
  // connection too.
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), &controller);
}

void stop_answering_permissions(WebKitWebView* view, detail::WindowController& controller) {
  // Matches on the data pointer alone, so it must be the same controller, and every handler on the
  // view connected with it goes.
  g_signal_handlers_disconnect_by_data(view, &controller);
}

void allow_notifications_from(WebKitWebContext* context, const NotificationOrigins& origins) {
  // The handler owns a heap copy of the shared pointer, not of the vector; GLib deletes that copy
  // when the closure goes.
  g_signal_connect_data(
      context, "initialize-notification-permissions", G_CALLBACK(on_initialize_notifications),
      new NotificationOrigins(origins),
      +[](gpointer data, GClosure*) { delete static_cast<NotificationOrigins*>(data); },
      static_cast<GConnectFlags>(0));
}

}  // namespace webshell::gtk
