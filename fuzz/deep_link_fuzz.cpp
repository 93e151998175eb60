// Deep-link deliveries carry whatever a web page or another program opened with our scheme.
// Every exchange must stay on the service origin and path, whatever the code holds.
#include <cstdlib>

#include "deep_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view delivery(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kPrefix = "https://api.zunivela.com.br/v1/acesso/trocar-codigo?codigo=";
  for (const auto& step : zodozu::plan_code_exchanges(delivery, "https://api.zunivela.com.br")) {
    if (step.exchange && !step.exchange->href().starts_with(kPrefix)) std::abort();
  }
  return 0;
}
