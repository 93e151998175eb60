// An application on the shell and the real window backend whose setup step fails, as the app's
// would if its window could not be made: the shell must say so and end with status 101, leaving
// no single-instance socket behind.
//   failing-setup <identifier>
#include <webshell/app.h>
#include <webshell/single_instance.h>

#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  webshell::AppContext context;
  context.identity = {"Configuração que falha", "0.0.0", argv[1]};
  auto app = webshell::AppBuilder()
                 .add(std::make_unique<webshell::SingleInstance>(nullptr,
                                                                 std::vector<std::string>(argv, argv + argc)))
                 .setup([](webshell::App&) -> webshell::Result<> {
                   return webshell::fail("no window for this test");
                 })
                 .build(std::move(context));
  if (!app) return 3;
  return (*app)->run();
}
