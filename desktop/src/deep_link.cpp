#include "deep_link.h"

#include <nlohmann/json.hpp>

namespace zodozu {

std::optional<std::string> code_of(const url::Url& delivered) {
  auto query = delivered.query();
  if (!query) return std::nullopt;
  for (auto& [name, value] : url::parse_form_urlencoded(*query))
    if (name == kCodeKey) return std::move(value);
  return std::nullopt;
}

std::vector<CodeExchange> plan_code_exchanges(std::string_view delivery, std::string_view service_origin) {
  auto parsed = nlohmann::json::parse(delivery, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array()) return {};
  std::vector<url::Url> urls;
  for (const auto& element : parsed) {
    if (!element.is_string()) return {};
    auto target = url::parse(element.get_ref<const std::string&>());
    if (!target) return {};
    urls.push_back(std::move(*target));
  }
  std::vector<CodeExchange> exchanges;
  for (const auto& delivered : urls) {
    auto code = code_of(delivered);
    if (!code) continue;
    // Form-encoded, so the service decodes exactly the code the link carried: an "&", "+", "%" or
    // "#" in it can neither add parameters nor be cut off or changed.
    std::string address = std::string(service_origin) + std::string(kCodeExchangePath) + "?" +
                          url::serialize_form_urlencoded({{std::string(kCodeKey), std::move(*code)}});
    exchanges.push_back({url::parse(address)});
  }
  return exchanges;
}

}  // namespace zodozu
