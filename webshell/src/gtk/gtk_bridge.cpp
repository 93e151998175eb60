#include "gtk_bridge.h"

#include <algorithm>

#include "bridge_protocol.h"
#include "gtk_platform.h"

namespace webshell::gtk {

struct BridgeHost::Attachment {
  BridgeHost* host;
  std::string label;
};

BridgeHost::BridgeHost(App& app) : app_(app) {
  add_general_operations(operations_);
  add_image_operations(operations_);
  add_menu_operations(operations_);
  add_window_operations(operations_);
}

void BridgeHost::attach(WebKitWebView* view, const std::string& label) {
  auto* attachment = new Attachment{this, label};
  g_signal_connect_data(
      view, "user-message-received", G_CALLBACK(on_message), attachment,
      +[](gpointer data, GClosure*) { delete static_cast<Attachment*>(data); }, GConnectFlags{});
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), attachment);
}

gboolean BridgeHost::on_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), kInvokeMessage) != 0) return FALSE;
  auto* attachment = static_cast<Attachment*>(data);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  Result<Json> result = fail("malformed bridge message");
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(kInvokeType))) {
    const char *operation = nullptr, *args = nullptr, *uri = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &operation, &args, &uri);
    try {
      result = attachment->host->invoke(view, attachment->label, operation, args, uri);
    } catch (const std::exception& error) {  // never across WebKit's C callback
      result = fail(std::string(operation) + ": " + error.what());
    }
  }
  std::string text =
      result ? result->dump(-1, ' ', false, Json::error_handler_t::replace) : result.error().message;
  g_autofree char* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  webkit_user_message_send_reply(
      message, webkit_user_message_new(kReplyMessage, g_variant_new(kReplyType, result.has_value(), valid)));
  return TRUE;
}

Result<Json> BridgeHost::invoke(WebKitWebView* view, const std::string& label, std::string_view operation,
                                std::string_view args_text, std::string_view frame_uri) {
  auto args = Json::parse(args_text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return fail("the arguments are not JSON");
  const auto& permissions = app_.context().bridge.permissions;
  if (auto allowed = decide(permissions, operation, label, origin_of(frame_uri), args); !allowed)
    return std::unexpected(allowed.error());
  auto found = operations_.find(operation);
  if (found == operations_.end()) return fail(std::string(operation) + ": no such operation in this shell");
  Call call{app_, *this, view, label, args};
  return found->second(call);
}

// A new page in the view: the listeners of the old one go with it.
void BridgeHost::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* attachment = static_cast<Attachment*>(data);
  std::erase_if(attachment->host->listeners_,
                [&](const Listener& listener) { return listener.label == attachment->label; });
}

std::uint64_t BridgeHost::listen(const std::string& label, std::string event) {
  listeners_.push_back({next_listener_, label, std::move(event)});
  return next_listener_++;
}

bool BridgeHost::unlisten(std::uint64_t id) {
  return std::erase_if(listeners_, [id](const Listener& listener) { return listener.id == id; }) > 0;
}

void BridgeHost::emit(const std::string& event, const Json& payload, const std::string* target) {
  const std::string type = app_.context().bridge.global_name + ":event";
  for (const auto& listener : listeners_) {
    if (listener.event != event || (target && listener.label != *target)) continue;
    WebKitWebView* view = web_view_of(app_, listener.label);
    if (!view) continue;
    Json detail = {{"event", event}, {"id", listener.id}, {"payload", payload}};
    std::string script = "window.dispatchEvent(new CustomEvent(" + Json(type).dump() +
                         ", {detail: " + detail.dump(-1, ' ', false, Json::error_handler_t::replace) + "}));";
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  }
}

Result<Json> unsupported(std::string_view operation) {
  return fail(std::string(operation) + ": unsupported on this platform");
}

Result<std::string> text_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string())
    return fail(std::string("needs a \"") + key + "\" text");
  return args[key].get<std::string>();
}

Result<std::uint32_t> rid_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_number_unsigned())
    return fail(std::string("needs a \"") + key + "\" resource handle");
  return args[key].get<std::uint32_t>();
}

Result<std::int64_t> number_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_number())
    return fail(std::string("needs a \"") + key + "\" number");
  return args[key].get<std::int64_t>();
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
