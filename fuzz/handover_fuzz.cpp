// Hand-over messages come from any process of the same user: decoding must never fail badly, and
// what decodes must survive a round trip.
#include <webshell/handover.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view message(reinterpret_cast<const char*>(data), size);
  auto launch = webshell::handover::decode(message);
  if (!launch) return 0;
  if (!webshell::handover::is_utf8(launch->working_directory)) std::abort();
  auto again = webshell::handover::decode(webshell::handover::encode(*launch));
  if (!again || again->working_directory != launch->working_directory ||
      again->arguments != launch->arguments || again->activation_token != launch->activation_token)
    std::abort();
  return 0;
}
