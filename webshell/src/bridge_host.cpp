#include "bridge_host.h"

#include <algorithm>
#include <cmath>

#include "app_impl.h"
#include "webshell/bridge.h"
#include "webshell/window.h"

namespace webshell::detail {

namespace {

BridgeHost::RunScript scripts_to_windows(App& app) {
  return [&app](const std::string& label, const std::string& script) {
    auto window = app.window(label);
    if (auto* native = window ? window->native() : nullptr) native->run_script(script);
  };
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

Result<Json> bad_argument(std::string message) { return fail(ErrorKind::kBadArgument, std::move(message)); }

}  // namespace

BridgeHost::BridgeHost(App& app, RunScript run_script)
    : app_(app), run_script_(run_script ? std::move(run_script) : scripts_to_windows(app)) {
  add_app_operations(operations_);
  add_image_operations(operations_);
  add_menu_operations(operations_);
  add_window_operations(operations_);
}

std::vector<std::string> BridgeHost::operation_names() const {
  std::vector<std::string> names;
  for (const auto& [name, operation] : operations_) names.push_back(name);
  return names;
}

// The web process says which frame called; for the main frame the UI process knows on its own
// which page the view shows, and the two must agree.
Result<> BridgeHost::check_main_frame(const Caller& caller, std::string_view operation,
                                      const std::string& origin) {
  if (!caller.main_frame) return {};
  auto window = app_.window(caller.label);
  auto* native = window ? window->native() : nullptr;
  if (native && origin_of(native->uri()) == origin) return {};
  return fail(ErrorKind::kRefused, "operation " + in_quotes(operation) + " refused: origin " +
                                       in_quotes(origin) + " is not that of the window's page");
}

void BridgeHost::invoke(const Caller& caller, std::string_view operation, std::string_view args_text,
                        Reply reply) {
  const auto& permissions = app_.context().bridge.permissions;
  std::string origin =
      caller_origin(caller.frame_url, caller.security_origin ? &*caller.security_origin : nullptr);
  if (auto allowed = decide_caller(permissions, operation, caller.label, origin); !allowed)
    return reply(std::unexpected(allowed.error()));
  if (auto same = check_main_frame(caller, operation, origin); !same)
    return reply(std::unexpected(same.error()));
  auto args = Json::parse(args_text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return reply(bad_argument("the arguments are not JSON"));
  if (auto allowed = decide_arguments(permissions, operation, args); !allowed)
    return reply(std::unexpected(allowed.error()));
  auto found = operations_.find(operation);
  if (found == operations_.end()) return reply(unsupported(operation));
  BridgeCall call{app_, *this, *app_.impl().platform, caller.label};
  try {
    found->second(call, args, reply);
  } catch (const ArgumentError& error) {
    reply(bad_argument(error.message));
  } catch (const std::exception& error) {  // a JSON type mismatch, say: never across the platform
    reply(bad_argument(std::string(operation) + ": " + error.what()));
  }
}

std::string BridgeHost::reply_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::uint64_t BridgeHost::listen(const std::string& label, std::string event) {
  listeners_.push_back({next_listener_, label, std::move(event)});
  return next_listener_++;
}

bool BridgeHost::unlisten(std::uint64_t id) {
  return std::erase_if(listeners_, [id](const Listener& listener) { return listener.id == id; }) > 0;
}

void BridgeHost::page_changed(const std::string& label) {
  std::erase_if(listeners_, [&](const Listener& listener) { return listener.label == label; });
}

void BridgeHost::emit(const std::string& event, const Json& payload, const std::string* target) {
  const std::string type = app_.context().bridge.global_name + ":event";
  for (const auto& listener : listeners_) {
    if (listener.event != event || (target && listener.label != *target)) continue;
    Json detail = {{"event", event}, {"id", listener.id}, {"payload", payload}};
    run_script_(listener.label, "window.dispatchEvent(new CustomEvent(" + Json(type).dump() +
                                    ", {detail: " + reply_text(detail) + "}));");
  }
}

bool BridgeHost::menu_item_chosen(std::uint32_t rid) {
  auto* node = resources_.find<MenuNode>(rid);
  if (!node) return false;
  Json payload = {{"id", node->id}, {"rid", rid}};
  if (node->kind == "check") {
    node->checked = !node->checked;
    payload["checked"] = node->checked;
  }
  emit("menu", payload);
  return node->checked;
}

BridgeHost* bridge_of(App& app) { return app.impl().bridge.get(); }

Result<Json> unsupported(std::string_view operation) {
  return fail(ErrorKind::kUnsupported, std::string(operation) + ": unsupported on this platform");
}

namespace arg {

namespace {

[[noreturn]] void needs(const char* key, const char* what) {
  throw ArgumentError{std::string("needs a \"") + key + "\" " + what};
}

}  // namespace

bool has(const Json& args, const char* key) { return args.is_object() && args.contains(key); }

std::string text(const Json& args, const char* key) {
  if (!has(args, key) || !args[key].is_string()) needs(key, "text");
  return args[key].get<std::string>();
}

std::optional<std::string> optional_text(const Json& args, const char* key) {
  if (!has(args, key)) return std::nullopt;
  return text(args, key);
}

std::vector<std::string> texts(const Json& args, const char* key) {
  if (!has(args, key) || !args[key].is_array()) needs(key, "list of texts");
  std::vector<std::string> texts;
  for (const auto& item : args[key]) {
    if (!item.is_string()) needs(key, "list of texts");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

std::uint32_t rid(const Json& args, const char* key) {
  if (!has(args, key) || !args[key].is_number_unsigned() || args[key].get<std::uint64_t>() > UINT32_MAX)
    needs(key, "resource handle");
  return args[key].get<std::uint32_t>();
}

std::int64_t number(const Json& args, const char* key) {
  if (!has(args, key) || !args[key].is_number()) needs(key, "number");
  // A fraction is cut to a whole number; one too large for that must not reach the conversion.
  constexpr double kLargest = 9.0e18;
  if (const auto& value = args[key]; value.is_number_float() && !(std::abs(value.get<double>()) <= kLargest))
    throw ArgumentError{std::string("\"") + key + "\" is out of range"};
  return args[key].get<std::int64_t>();
}

std::optional<std::int64_t> number_if_given(const Json& args, const char* key) {
  try {
    return number(args, key);
  } catch (const ArgumentError&) {
    return std::nullopt;
  }
}

std::vector<std::uint8_t> bytes(const Json& args, const char* key) {
  if (!has(args, key) || !args[key].is_array()) needs(key, "list of bytes");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(args[key].size());
  for (const auto& value : args[key]) {
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 255)
      throw ArgumentError{std::string("\"") + key + "\" holds something other than bytes"};
    bytes.push_back(value.get<std::uint8_t>());
  }
  return bytes;
}

}  // namespace arg

Result<NativeWindow*> window_arg(BridgeCall& call, const std::optional<std::string>& label,
                                 std::string_view what) {
  const std::string& wanted = label ? *label : call.label;
  auto window = call.app.window(wanted);
  if (auto* native = window ? window->native() : nullptr) return native;
  return fail(ErrorKind::kBadArgument, "no " + std::string(what) + " labelled \"" + wanted + "\"");
}

void unpremultiply(std::vector<std::uint8_t>& rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    unsigned alpha = rgba[i + 3];
    if (alpha == 0 || alpha == 255) continue;
    for (std::size_t c = i; c < i + 3; ++c)
      rgba[c] = static_cast<std::uint8_t>(std::min(255u, (rgba[c] * 255u + alpha / 2) / alpha));
  }
}

}  // namespace webshell::detail
