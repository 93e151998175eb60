#pragma once
// Whether the web view's sandbox can start. WebKitGTK runs every web process under bubblewrap, and
// where bubblewrap cannot make its namespaces (unprivileged user namespaces turned off, a root that
// is not a mount point) WebKit aborts the whole program at its first page, with words of its own
// ("Failed to fully launch dbus-proxy"). Asked once before the first page, the same question gets
// the program's own start-up failure report instead. The rule is pure; the probe runs a program.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "webshell/result.h"

namespace webshell::detail {

// What decides whether WebKit runs bubblewrap at all.
struct SandboxSetting {
  std::optional<std::string> disabled = {};  // WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS, when set
  bool in_flatpak = false;                   // /.flatpak-info: Flatpak's own sandbox, through its portal
  bool in_snap = false;                      // $SNAP
  bool in_container = false;                 // /run/.containerenv: WebKit tries bubblewrap and goes without
};
bool bubblewrap_runs(const SandboxSetting& setting);

// How one run of the probe ended.
struct ProbeOutcome {
  enum class Kind { kExited, kSignalled, kTimedOut, kNotStarted };
  Kind kind = Kind::kExited;
  int code = 0;        // exit status or signal; errno when not started
  std::string output;  // what it wrote, both streams
};

// Nothing when the sandbox can start; otherwise why not, in words for the start-up failure report.
std::optional<std::string> sandbox_failure(const ProbeOutcome& outcome, std::string_view bwrap);

// Runs `bwrap` with the namespaces WebKit's web processes get (an ordinary user's bubblewrap makes a
// user namespace for them too), for at most `patience`.
ProbeOutcome run_sandbox_probe(const std::string& bwrap, std::chrono::milliseconds patience);

// The setting of this process and system.
SandboxSetting sandbox_setting_here();

// Where WebKit will run bubblewrap (at `bwrap`, the path it was built with), whether it can: an
// error of kind kPlatform saying why not.
Result<> check_web_sandbox(const std::string& bwrap = "/usr/bin/bwrap",
                           std::chrono::milliseconds patience = std::chrono::seconds(5));

}  // namespace webshell::detail
