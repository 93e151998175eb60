// Host parsing: domains (via UTS #46), IPv4, IPv6 and opaque hosts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

// Returns the serialised host (IPv6 in brackets), or nullopt on failure.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace url::detail
