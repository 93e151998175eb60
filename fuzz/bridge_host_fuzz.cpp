// Pages send the bridge host any sequence of calls with any arguments. Each line of the input is one
// call from the local page: its first byte picks the operation, the rest is the arguments' text.
// Nothing may crash or throw, and the menu trees that pages build must stay trees.
#include <cstdlib>
#include <string>

#include "bridge_host.h"
#include "platform.h"
#include "stand_in_platform.h"

namespace webshell::detail {

namespace {

std::unique_ptr<App> make_app(std::set<std::string, std::less<>> operations) {
  AppContext context;
  context.identity = {"Zunivela Zodozu", "0.2.1", "com.zunivela.zodozu.fuzz"};
  context.bridge.global_name = "zodozu";
  context.bridge.permissions = {.operations = std::move(operations),
                                .windows = {"main"},
                                .origins = {"app://localhost"},
                                .opener_scope = {.allow = {"https://*"}, .deny = {}}};
  return std::move(
      *AppBuilder().platform(std::make_unique<testing::StandInPlatform>()).build(std::move(context)));
}

// Every operation the shared host knows, all permitted; the opener is not registered, so no
// process is ever started.
struct Fixture {
  std::vector<std::string> names;
  std::unique_ptr<App> app;
  Fixture() {
    auto probe = make_app({});
    names = BridgeHost(*probe, nullptr).operation_names();
    app = make_app({names.begin(), names.end()});
  }
};

// A cycle among menu handles would make showing a menu recurse forever.
void expect_tree(PageResources& resources, std::uint32_t rid, int depth = 0) {
  if (depth > 80) std::abort();
  if (auto* node = resources.find<MenuNode>(rid))
    for (auto child : node->items) expect_tree(resources, child, depth + 1);
}

}  // namespace

// app.cpp names the system's backend; this program has only the stand-in.
std::unique_ptr<Platform> make_platform() { return std::make_unique<testing::StandInPlatform>(); }

}  // namespace webshell::detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webshell::detail;
  static Fixture fixture;
  std::size_t scripts = 0;
  BridgeHost host(*fixture.app, [&scripts](const std::string&, const std::string& script) {
    if (script.empty()) std::abort();
    ++scripts;
  });
  const Caller caller{"main", "app://localhost/", std::nullopt, false};
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (int calls = 0; !input.empty() && calls < 64; ++calls) {
    auto end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    if (line.empty()) continue;
    const auto& operation = fixture.names[static_cast<unsigned char>(line[0]) % fixture.names.size()];
    host.invoke(caller, operation, line.substr(1), [&](webshell::Result<Json> result) {
      if (result) (void)BridgeHost::reply_text(*result);
      if (operation == "menu.new" && result && result->is_number_unsigned())
        (void)host.menu_item_chosen(result->get<std::uint32_t>());
    });
  }
  for (std::uint32_t rid = 1; rid < 4096; ++rid) expect_tree(host.resources(), rid);
  return 0;
}
