// A window of the shell layer alone, with no application's policy: it shows the address given on
// the command line and lets every navigation through. The end-to-end tests reach with it what the
// shell does whatever the application decides, such as a certificate failure on a secure address,
// which the test build's plain-HTTP service never gives the application's own window.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <webshell/app.h>
#include <webshell/opener.h>
#include <webshell/window.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ADDRESS\n", argv[0]);
    return 2;
  }
  std::string address = argv[1];
  webshell::AppBuilder builder;
  builder.add(std::make_unique<webshell::Opener>(std::vector<std::string>{"xdg-open"}))
      .setup([address](webshell::App& app) -> webshell::Result<> {
        auto window = webshell::Window::create(
            app, {.label = "main",
                  .url = address,
                  .title = "Janela do shell",
                  .width = 1280,
                  .height = 800,
                  .retrying_notice = {"Sem conexão. Tentando de novo…", "Tentar agora"},
                  .page_notices = {.certificate = {"Certificado inválido: a página não foi aberta.",
                                                   "Tentar de novo", "Fechar"}}});
        if (!window) return std::unexpected(window.error());
        return {};
      });
  webshell::AppContext context;
  context.identity = {"Janela do shell", "1.0", "com.zunivela.zodozu.test.shell"};
  auto app = builder.build(std::move(context));
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().message.c_str());
    return 101;
  }
  return (*app)->run();
}
