#include "gtk_bridge.h"

#include "bridge_protocol.h"
#include "gtk_platform.h"

namespace webshell::gtk {

struct PageBridge::Attachment {
  PageBridge* bridge;
  std::string label;
};

PageBridge::PageBridge(App& app)
    : host_(app, [app = &app](const std::string& label, const std::string& script) {
        if (WebKitWebView* view = web_view_of(*app, label))
          webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
      }) {
  add_general_operations(host_);
  add_image_operations(host_);
  add_menu_operations(host_);
  add_window_operations(host_);
}

void PageBridge::attach(WebKitWebView* view, const std::string& label) {
  auto* attachment = new Attachment{this, label};
  g_signal_connect_data(
      view, "user-message-received", G_CALLBACK(on_message), attachment,
      +[](gpointer data, GClosure*) { delete static_cast<Attachment*>(data); }, GConnectFlags{});
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), attachment);
}

gboolean PageBridge::on_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), kInvokeMessage) != 0) return FALSE;
  auto* attachment = static_cast<Attachment*>(data);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  Result<Json> result = fail("malformed bridge message");
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(kInvokeType))) {
    const char *operation = nullptr, *args = nullptr, *uri = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &operation, &args, &uri);
    result = attachment->bridge->host_.invoke(attachment->label, origin_of(uri), operation, args);
  }
  std::string text = result ? detail::BridgeHost::reply_text(*result) : result.error().message;
  g_autofree char* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  webkit_user_message_send_reply(
      message, webkit_user_message_new(kReplyMessage, g_variant_new(kReplyType, result.has_value(), valid)));
  return TRUE;
}

void PageBridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* attachment = static_cast<Attachment*>(data);
  attachment->bridge->host_.page_changed(attachment->label);
}

namespace {

detail::NativeWindow* native_of(App& app, const std::string& label) {
  auto window = app.window(label);
  return window ? window->native() : nullptr;
}

}  // namespace

WebKitWebView* web_view_of(App& app, const std::string& label) {
  auto* native = native_of(app, label);
  return native ? parts_of(*native).view : nullptr;
}

GtkWindow* gtk_window_of(App& app, const std::string& label) {
  auto* native = native_of(app, label);
  return native ? parts_of(*native).window : nullptr;
}

}  // namespace webshell::gtk
