// Start-up: register the facilities in order, build, run.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <webshell/deep_link_intake.h>
#include <webshell/opener.h>
#include <webshell/single_instance.h>

#include "app.h"
#include "build_config.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  std::vector<std::string> opener(zodozu::config::kOpenerCommand.begin(),
                                  zodozu::config::kOpenerCommand.end());

  webshell::AppBuilder builder;
  builder.add(std::make_unique<webshell::SingleInstance>(zodozu::on_activation, arguments))
      .add(std::make_unique<webshell::DeepLinkIntake>(arguments))
      .add(std::make_unique<webshell::Opener>(std::move(opener)))
      .setup(zodozu::setup);
  auto app = builder.build(zodozu::app_context());
  if (!app) {
    std::fprintf(stderr, "erro ao iniciar o Zodozu do Zunivela: %s\n", app.error().message.c_str());
    return 101;
  }
  return (*app)->run();
}
