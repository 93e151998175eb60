/*
 * Answers the bridge calls that a view's web process sends as user messages. on_message checks a
 * call and passes it to the application's bridge host, whose result returns through send_reply,
 * possibly much later. A committed load tells the same host that the label's page has changed.
 */
#include "gtk_bridge.h"

#include "../bridge_host.h"
#include "bridge_protocol.h"

namespace webshell::gtk {

namespace {

// Shared by both signal handlers of one view. The label is a copy, but the App is borrowed and
// must outlive them.
struct Attachment {
  App* app;
  std::string label;
};

void send_reply(WebKitUserMessage* message, const Result<detail::Json>& result) {
  std::string text = result ? detail::BridgeHost::reply_text(*result) : result.error().message;
  // A GVariant string must be valid UTF-8, and error messages come with no such promise here.
  g_autofree char* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  webkit_user_message_send_reply(
      message, webkit_user_message_new(kReplyMessage, g_variant_new(kReplyType, result.has_value(), valid)));
}

gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  // FALSE leaves other messages, such as the main-frame notice, to other handlers.
  if (g_strcmp0(webkit_user_message_get_name(message), kInvokeMessage) != 0) return FALSE;
  auto* attachment = static_cast<Attachment*>(data);
  auto* host = detail::bridge_of(*attachment->app);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!host || !parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kInvokeType))) {
    send_reply(message, fail(ErrorKind::kBadArgument, "malformed bridge message"));
    return TRUE;
  }
  const char *operation = nullptr, *args = nullptr, *uri = nullptr;
  gboolean main_frame = FALSE;
  // "&s" borrows the strings from the message's parameters instead of copying them, and "b" writes
  // a gboolean, which is wider than bool.
  g_variant_get(parameters, "(&s&s&sb)", &operation, &args, &uri, &main_frame);
  detail::Caller caller{attachment->label, uri, std::nullopt, main_frame != FALSE};
  // The message stays ours until the reply, which may come after this handler has returned.
  auto* kept = WEBKIT_USER_MESSAGE(g_object_ref(message));
  host->invoke(caller, operation, args, [kept](Result<detail::Json> result) {
    // Adopts the reference taken above, so this callback must run only once.
    g_autoptr(WebKitUserMessage) message = kept;  // the one reply lets it go
    send_reply(message, result);
  });
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // Only at commit does the new document replace the old one.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* attachment = static_cast<Attachment*>(data);
  if (auto* host = detail::bridge_of(*attachment->app)) host->page_changed(attachment->label);
}

}  // namespace

void attach_page_bridge(App& app, WebKitWebView* view, const std::string& label) {
  auto* attachment = new Attachment{&app, label};
  // This connection owns the attachment and frees it when it is disconnected; the one below merely
  // borrows it, so it must not outlast this one.
  g_signal_connect_data(
      view, "user-message-received", G_CALLBACK(on_message), attachment,
      +[](gpointer data, GClosure*) { delete static_cast<Attachment*>(data); }, GConnectFlags{});
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), attachment);
}

}  // namespace webshell::gtk
