#pragma once
// Finishes a sign-in that came back through the URL scheme: each delivered URL with a one-time
// code becomes a load of the code-exchange address, and the window is brought forward.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <url/url.h>

namespace zodozu {

inline constexpr std::string_view kCodeKey = "codigo";
inline constexpr std::string_view kCodeExchangePath = "/v1/acesso/trocar-codigo";

// One delivered URL that carried a code. `exchange` is empty when the exchange address did not parse;
// the window is still brought forward.
struct CodeExchange {
  std::optional<url::Url> exchange;
};

// Pure: the exchanges a delivery asks for, in order. A delivery that is not a JSON array of URL
// strings asks for nothing.
std::vector<CodeExchange> plan_code_exchanges(std::string_view delivery, std::string_view service_origin);

// The first "codigo" pair of the URL's query, decoded; nothing when there is none.
std::optional<std::string> code_of(const url::Url& delivered);

}  // namespace zodozu
