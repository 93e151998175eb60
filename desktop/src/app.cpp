#include "app.h"

#include <cstdlib>
#include <memory>

#include <url/url.h>

#include <webshell/deep_link_intake.h>
#include <webshell/opener.h>
#include <webshell/window.h>

#include "build_config.h"
#include "deep_link.h"
#include "launch_limits.h"
#include "navigation_policy.h"
#include "page_permissions.h"
#include "pending_sign_in.h"

extern const webshell::Asset intro_page;
extern const webshell::Asset window_icon;
extern const webshell::Asset logo;
#ifdef ZODOZU_TEST_PAGES
extern const webshell::Asset bridge_test_page;
#endif

namespace zodozu {

webshell::AppContext app_context() {
#ifdef ZODOZU_TEST_PAGES
  static const webshell::Asset pages[] = {intro_page, bridge_test_page};
#else
  static const webshell::Asset pages[] = {intro_page};
#endif
  return {
      .identity = {std::string(config::kProductName), std::string(config::kVersion),
                   std::string(config::kIdentifier)},
      .assets = webshell::Assets(pages),
      .deep_link_schemes = {std::string(config::kUrlScheme)},
      .window_icon = {&window_icon},
      .bridge = {.global_name = std::string(kBridgeName),
                 .permissions = page_permissions(),
                 .links_to_opener = true},
      .description = std::string(config::kDescription),
      .website = std::string(config::kHomepage),
      .logo = {&logo},
      .help_url = std::string(config::kHelpUrl),
      // A code from a deep link is exchanged by the shell alone, once.
      .shell_only = {std::string(config::kServiceOrigin) + std::string(kCodeExchangePath)},
      // The panel's staff write in Brazilian Portuguese (the dictionary is a dependency of the package).
      .spelling_languages = {"pt_BR"},
  };
}

void on_activation(webshell::App& app, const std::vector<std::string>&, const std::string&,
                   const std::string& activation_token) {
  if (auto window = app.window(kMainWindow)) (void)window->focus(activation_token);
}

namespace {

constexpr NavigationSites kSites{
    .service_origin = config::kServiceOrigin,
    .service_site = config::kServiceSite,
    .google_accounts = config::kGoogleAccountsOrigin,
    .local_origin = webshell::kLocalOrigin,
};

// What the window asks where it cannot tell who started a sign-in, or would open the browser once
// too often: the user's click in the window's own notice opens it.
webshell::Notice sign_in_question(const webshell::App& app, bool recovering) {
  if (recovering)
    return {app.translate("A entrada não foi concluída."), app.translate("Entrar de novo no navegador"),
            app.translate("Fechar")};
  return {app.translate("Esta página quer que você entre com o Google."),
          app.translate("Entrar no navegador"), app.translate("Fechar")};
}

webshell::Notice launch_question(const webshell::App& app, const std::string& address) {
  auto target = url::parse(address);
  std::string host = target ? target->hostname() : address;
  std::string text = app.translate("Abrir %s no navegador?");
  if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, host);
  return {text, app.translate("Abrir"), app.translate("Fechar")};
}

// The window's policy: the decision, and the browser launch it asks for: at once where it is
// certain, on the user's click where it is not, bounded per kind and over time.
webshell::NavigationPolicy navigation_policy(webshell::App& app, std::shared_ptr<PendingSignIn> pending) {
  return [&app, limits = LaunchLimits(kSites),
          pending](const webshell::NavigationRequest& request) mutable -> webshell::NavigationVerdict {
    auto decision = decide_navigation(request, kSites);
    if (!decision.open_in_browser) return decision.allow;
    auto launch = [&app, pending, address = *decision.open_in_browser, sign_in = decision.starts_sign_in] {
      if (sign_in) (void)pending->started();
      if (auto* opener = app.facility<webshell::Opener>()) (void)opener->open(address);
    };
    if (decision.ask)
      return {decision.allow,
              {decision.starts_sign_in ? sign_in_question(app, request.recovering)
                                       : launch_question(app, *decision.open_in_browser),
               std::move(launch)}};
    switch (limits.take(decision, request.user_initiated)) {
      case Launch::kNow:
        launch();
        break;
      case Launch::kAsk:
        return {decision.allow,
                {decision.starts_sign_in ? sign_in_question(app, false)
                                         : launch_question(app, *decision.open_in_browser),
                 std::move(launch)}};
      case Launch::kDrop:
        break;
    }
    return decision.allow;
  };
}

// What the window says when a page cannot be shown, or of the page's downloads and its hang.
webshell::PageNotices page_notices(const webshell::App& app) {
  return {
      .certificate = {app.translate(
                          "O certificado de segurança do painel não é válido: a página não foi aberta."),
                      app.translate("Tentar de novo"), app.translate("Fechar")},
      .portal = {app.translate("Esta rede pede que você entre nela antes de usar a internet."),
                 app.translate("Entrar na rede"), app.translate("Fechar")},
      .server_error = {app.translate(
                           "O servidor do painel respondeu com um erro{}. Tente de novo em instantes."),
                       app.translate("Tentar de novo"), app.translate("Fechar")},
      .unresponsive = {app.translate("O painel parou de responder."), app.translate("Recarregar")},
      .downloaded = {app.translate("Download concluído: {}"), app.translate("Mostrar na pasta"),
                     app.translate("Fechar")},
      .download_failed = {app.translate("Não foi possível baixar {}."), "", app.translate("Fechar")},
  };
}

// What the window says in the dialogs, pickers and menus a page asks for.
webshell::PageRequestTexts page_texts(const webshell::App& app) {
  return {
      .says = app.translate("{site} diz"),
      .embedded_says = app.translate("Uma página incorporada em {site} diz"),
      .unknown_says = app.translate("Uma página diz"),
      .ok = app.translate("OK"),
      .cancel = app.translate("Cancelar"),
      .stop_dialogs = app.translate("Não deixar este site mostrar mais mensagens"),
      .leave_title = app.translate("Sair desta página?"),
      .leave_message = app.translate("As alterações que você fez talvez não sejam salvas."),
      .leave = app.translate("Sair"),
      .stay = app.translate("Ficar"),
      .choose_file = app.translate("Escolher arquivo"),
      .choose_files = app.translate("Escolher arquivos"),
      .choose_folder = app.translate("Escolher pasta"),
      .choose = app.translate("Escolher"),
      .accepted_files = app.translate("Arquivos aceitos pela página"),
      .all_files = app.translate("Todos os arquivos"),
      .undo = app.translate("Desfazer"),
      .redo = app.translate("Refazer"),
  };
}

std::string start_address() {
  std::string address = std::string(webshell::kLocalOrigin) + "/index.html";
#ifdef ZODOZU_TEST_PAGES
  if (const char* path = std::getenv("ZODOZU_TEST_START_PATH"))
    address = std::string(webshell::kLocalOrigin) + path;
#endif
  return address;
}

}  // namespace

webshell::Result<> setup(webshell::App& app) {
  // Shared by the policy, which starts sign-ins, and the deep-link handler, which finishes them.
  auto pending =
      std::make_shared<PendingSignIn>(webshell::data_folder(config::kIdentifier) / "pending-sign-in");
  auto window = webshell::Window::create(
      app, {
               .label = std::string(kMainWindow),
               .url = start_address(),
               .title = std::string(config::kWindowTitle),
               .width = 1280,
               .height = 800,
               .min_width = 900,
               .min_height = 600,
               .navigation_policy = navigation_policy(app, pending),
               .may_show = [](const url::Url& target) { return may_show(target, kSites); },
               .home_url = std::string(config::kServiceOrigin) + std::string(kPanelPath),
               .retrying_notice = {app.translate("Sem conexão com o painel. Tentando de novo…"),
                                   app.translate("Tentar agora")},
               .elsewhere_notice = {app.translate("Continue a entrada no navegador."),
                                    app.translate("Voltar ao painel")},
               .page_notices = page_notices(app),
               .holds_grants = [](const url::Url& target) { return on_service_site(target, kSites); },
               .page_texts = page_texts(app),
               .content_name = "Painel do Zunivela",
           });
  if (!window) return std::unexpected(window.error());
  if (auto* intake = app.facility<webshell::DeepLinkIntake>())
    intake->on_open_url(
        [&app, pending](const std::string& delivery) { on_deep_link(app, *pending, delivery); });
  return {};
}

void on_deep_link(webshell::App& app, PendingSignIn& pending, const std::string& delivery) {
  for (const auto& step : plan_code_exchanges(delivery, config::kServiceOrigin)) {
    auto window = app.window(kMainWindow);
    if (!window) continue;  // the code is dropped
    // A code nobody asked for is dropped quietly: only the sign-in this app started may finish.
    if (!pending.take()) continue;
    if (step.exchange) (void)window->navigate(*step.exchange);
    (void)window->focus();
  }
}

}  // namespace zodozu
