#include "bridge_host.h"

#include <algorithm>
#include <cmath>

#include "webshell/bridge.h"

namespace webshell::detail {

BridgeHost::BridgeHost(App& app, RunScript run_script) : app_(app), run_script_(std::move(run_script)) {
  add_shared_app_operations(operations_);
  add_shared_image_operations(operations_);
  add_shared_menu_operations(operations_);
  add_shared_window_operations(operations_);
}

std::vector<std::string> BridgeHost::operation_names() const {
  std::vector<std::string> names;
  for (const auto& [name, operation] : operations_) names.push_back(name);
  return names;
}

Result<Json> BridgeHost::invoke(const std::string& label, std::string_view origin, std::string_view operation,
                                std::string_view args_text) {
  auto args = Json::parse(args_text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return fail("the arguments are not JSON");
  const auto& permissions = app_.context().bridge.permissions;
  if (auto allowed = decide(permissions, operation, label, origin, args); !allowed)
    return std::unexpected(allowed.error());
  auto found = operations_.find(operation);
  if (found == operations_.end()) return unsupported(operation);
  BridgeCall call{app_, *this, label, args};
  try {
    return found->second(call);
  } catch (const std::exception& error) {  // a JSON type mismatch, say: never across the platform
    return fail(std::string(operation) + ": " + error.what());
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

Result<Json> unsupported(std::string_view operation) {
  return fail(std::string(operation) + ": unsupported on this platform");
}

Result<std::string> text_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string())
    return fail(std::string("needs a \"") + key + "\" text");
  return args[key].get<std::string>();
}

Result<std::vector<std::string>> texts_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_array())
    return fail(std::string("needs a \"") + key + "\" list of texts");
  std::vector<std::string> texts;
  for (const auto& item : args[key]) {
    if (!item.is_string()) return fail(std::string("needs a \"") + key + "\" list of texts");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

Result<std::uint32_t> rid_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_number_unsigned() ||
      args[key].get<std::uint64_t>() > UINT32_MAX)
    return fail(std::string("needs a \"") + key + "\" resource handle");
  return args[key].get<std::uint32_t>();
}

Result<std::int64_t> number_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_number())
    return fail(std::string("needs a \"") + key + "\" number");
  // A fraction is cut to a whole number; one too large for that must not reach the conversion.
  constexpr double kLargest = 9.0e18;
  if (const auto& value = args[key]; value.is_number_float() && !(std::abs(value.get<double>()) <= kLargest))
    return fail(std::string("\"") + key + "\" is out of range");
  return args[key].get<std::int64_t>();
}

Result<std::vector<std::uint8_t>> bytes_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_array())
    return fail(std::string("needs a \"") + key + "\" list of bytes");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(args[key].size());
  for (const auto& value : args[key]) {
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 255)
      return fail(std::string("\"") + key + "\" holds something other than bytes");
    bytes.push_back(value.get<std::uint8_t>());
  }
  return bytes;
}

Result<std::string> target_label(const BridgeCall& call) {
  if (!call.args.is_object() || !call.args.contains("label")) return call.label;
  return text_arg(call.args, "label");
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
