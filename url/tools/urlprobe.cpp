// Reads JSON lines {"input": "...", "base": "..." | null} and prints one JSON line per
// input with the parsed URL's components, or {"failure": true}.
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "url/url.h"

namespace {

nlohmann::ordered_json describe(const std::optional<url::Url>& u) {
  if (!u) return {{"failure", true}};
  return {
      {"href", u->href()},         {"origin", u->origin()},     {"protocol", u->protocol()},
      {"username", u->username()}, {"password", u->password()}, {"host", u->host()},
      {"hostname", u->hostname()}, {"port", u->port()},         {"pathname", u->pathname()},
      {"search", u->search()},     {"hash", u->hash()},
  };
}

bool is_valid_request(const nlohmann::json& request) {
  if (request.is_discarded() || !request.is_object()) return false;
  const auto input = request.find("input");
  const auto base = request.find("base");
  return input != request.end() && input->is_string() &&
         (base == request.end() || base->is_null() || base->is_string());
}

std::optional<url::Url> parse_request(const nlohmann::json& request) {
  const std::string input = request.at("input").get<std::string>();
  const auto base = request.find("base");
  if (base == request.end() || base->is_null()) return url::parse(input);
  return url::parse(input, base->get<std::string>());
}

}  // namespace

int main() {
  std::string line;
  int status = 0;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    const auto request = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!is_valid_request(request)) {
      std::cout << nlohmann::json{{"error", "expected {\"input\": string, \"base\": string|null}"}}.dump()
                << '\n';
      status = 1;
      continue;
    }
    // Replace rather than throw on invalid UTF-8 in the output.
    std::cout
        << describe(parse_request(request)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
        << '\n';
  }
  return status;
}
