// Sequences of a web view's events, in any order and with any bytes for addresses (invalid UTF-8
// included), against the window controller on the stand-in platform. Nothing may throw or crash,
// and the window itself never loads an address only the shell loads: a one-time code is never sent
// again by a retry, a crash recovery or a way back.
#include <url/url.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "shell_only.h"
#include "stand_in_platform.h"
#include "window_controller.h"

namespace {

using webshell::Frame;
using webshell::detail::NavigationFacts;
using webshell::detail::Starter;

constexpr char kExchange[] = "https://p.test/troca";

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  // An address: one of a few that matter, or raw bytes of the stream.
  std::string address() {
    static const char* const known[] = {"app://localhost/index.html",
                                        "https://p.test/zodozu/",
                                        "https://p.test/troca?codigo=a",
                                        "https://p.test/%74roca?codigo=b",
                                        "https://away.test/",
                                        "https://ask.test/entrar",
                                        "about:blank",
                                        ""};
    std::uint8_t pick = next();
    if (pick < 200) return known[pick % std::size(known)];
    std::size_t length = next() % 48;
    std::string raw;
    while (length-- > 0 && !empty()) raw += static_cast<char>(next());
    return raw;
  }
  NavigationFacts facts() {
    std::uint8_t bits = next();
    return {.frame = static_cast<Frame>(bits % 3),
            .user_initiated = (bits & 4) != 0,
            .new_window = (bits & 8) != 0,
            .get = (bits & 16) != 0,
            .redirect = (bits & 32) != 0,
            .starter = static_cast<Starter>(next() % 5),
            .initiator_origin = (bits & 64) ? address() : std::string()};
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Whether the window loaded, or had its page go to, a one-time address by itself.
bool loads_one_time(const webshell::testing::StandInWindowRecord& record) {
  const std::vector<std::string> prefixes{kExchange};
  for (const auto& load : record.loads)
    if (webshell::detail::is_shell_only(load, prefixes)) return true;
  constexpr std::string_view kReplace = "location.replace(";
  for (const auto& script : record.scripts) {
    std::string_view text = script;
    if (!text.starts_with(kReplace) || !text.ends_with(")")) return true;  // no other script is run
    auto target = nlohmann::json::parse(text.substr(kReplace.size(), text.size() - kReplace.size() - 1));
    if (webshell::detail::is_shell_only(target.get<std::string>(), prefixes)) return true;
  }
  return false;
}

}  // namespace

// The shell's portable parts ask for a backend; the fuzzer never builds an application.
std::unique_ptr<webshell::detail::Platform> webshell::detail::make_platform() {
  return std::make_unique<webshell::testing::StandInPlatform>();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  webshell::testing::StandInPlatform platform;
  auto record = std::make_shared<webshell::testing::StandInWindowRecord>();
  webshell::testing::StandInWindow window{record};
  webshell::WindowConfig config{
      .url = "app://localhost/index.html",
      .navigation_policy = [](const webshell::NavigationRequest& request) -> webshell::NavigationVerdict {
        if (request.target.hostname() == "ask.test")
          return {false, webshell::Question{{"?", "Sim", "Fechar"}, {}}};
        return request.frame != Frame::kMain || request.target.hostname() != "away.test";
      },
      .may_show =
          [](const url::Url& target) { return target.scheme() == "app" || target.hostname() == "p.test"; },
      .home_url = "https://p.test/zodozu/",
      .retrying_notice = {"Tentando", "Agora"},
      .elsewhere_notice = {"No navegador", "Voltar"},
      .page_notices = {.certificate = {"Certificado", "De novo", "Fechar"},
                       .portal = {"Rede", "Entrar", "Fechar"},
                       .server_error = {"Erro {}", "De novo", "Fechar"},
                       .unresponsive = {"Parado", "Recarregar"},
                       .downloaded = {"Baixado {}", "Mostrar", "Fechar"},
                       .download_failed = {"Falhou {}", "", "Fechar"}},
      .holds_grants = [](const url::Url& target) { return target.hostname() == "p.test"; },
  };
  webshell::detail::WindowController controller{platform, window, config, {kExchange}};
  Bytes bytes(data, size);
  while (!bytes.empty()) {
    switch (bytes.next() % 23) {
      case 0:
        controller.clicked(bytes.address());
        break;
      case 1:
        (void)controller.navigation_requested(bytes.address(), bytes.facts());
        break;
      case 2:
        controller.shell_loads(bytes.address());
        break;
      case 3:
        (void)controller.request_made(bytes.address(), bytes.facts());
        break;
      case 4:
        (void)controller.main_frame_started(bytes.address());
        break;
      case 5:
        (void)controller.main_frame_redirected(bytes.address());
        break;
      case 6:
        (void)controller.response_allowed(bytes.address(), bytes.facts());
        break;
      case 7:
        record->uri = bytes.address();
        controller.committed(record->uri);
        break;
      case 8:
        controller.load_failed(bytes.address(), static_cast<webshell::detail::LoadFailure>(bytes.next() % 3));
        break;
      case 9:
        controller.web_process_terminated();
        break;
      case 10:
        (void)controller.may_download(bytes.address(), bytes.next() & 1);
        break;
      case 11:
        (void)controller.accepts_download(bytes.address(), bytes.address());
        break;
      case 12:
        (void)platform.clock.fire_next();
        break;
      case 13:
        platform.clock.network_back();
        break;
      case 14:
        if (record->notice_answered)
          record->notice_answered(bytes.next() & 1 ? webshell::detail::NoticeAnswer::kAction
                                                   : webshell::detail::NoticeAnswer::kClosed);
        break;
      case 15:
        record->state.minimised = !record->state.minimised;
        break;
      case 16:
        platform.clock.now += std::chrono::seconds(bytes.next());
        break;
      case 17:
        record->uri = bytes.address();
        break;
      case 18:
        controller.main_response(bytes.address(), bytes.next() & 1 ? 503 : 200);
        break;
      case 19:
        controller.responsiveness_changed(bytes.next() & 1);
        break;
      case 20:
        if (bytes.next() & 1)
          controller.download_finished(bytes.address());
        else
          controller.download_failed(bytes.address());
        break;
      case 21:
        platform.network = static_cast<webshell::detail::Connectivity>(bytes.next() % 5);
        break;
      case 22:
        (void)controller.permission_asked(static_cast<webshell::detail::PagePermission>(bytes.next() % 14),
                                          static_cast<Frame>(bytes.next() % 3));
        (void)controller.permission_queried(bytes.address());
        break;
    }
  }
  if (loads_one_time(*record)) std::abort();
  return 0;
}
