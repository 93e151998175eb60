#pragma once
// The application's own handlers, registered with the window shell at start-up.
#include <string>
#include <vector>

#include <webshell/app.h>

#include "pending_sign_in.h"

namespace zodozu {

inline constexpr std::string_view kMainWindow = "main";
// Pages reach the shell as window.zodozu.invoke(operation, args).
inline constexpr std::string_view kBridgeName = "zodozu";

webshell::AppContext app_context();

// A second launch handed over: bring the main window forward, with the launch's activation token.
// Worker thread.
void on_activation(webshell::App& app, const std::vector<std::string>& args, const std::string& cwd,
                   const std::string& activation_token);

// Runs once when launching has finished: the main window, then the deep-link handler.
webshell::Result<> setup(webshell::App& app);

// A delivery from the deep-link intake: codes are exchanged only for a sign-in `pending`. Main thread.
void on_deep_link(webshell::App& app, PendingSignIn& pending, const std::string& delivery);

}  // namespace zodozu
