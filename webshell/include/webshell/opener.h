#pragma once
// Opens a URL with the user's default handler by running the system's open command.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/app.h"

namespace webshell {

class Opener final : public Facility {
 public:
  // Main thread. The command's outcome: an error when it failed or ended unsuccessfully.
  using Done = std::function<void(Result<>)>;

  // `command` is run as command[0] with the rest before the URL, e.g. {"/usr/bin/open", "--"}, in
  // the environment the process has now: what the window shell sets later for its toolkit and web
  // view (a renderer, GL switches) is not for the user's browser. Construct it before the display.
  explicit Opener(std::vector<std::string> command);
  ~Opener() override;

  Result<> init(App& app) override;
  void finish(App& app) override;

  // Starts the command with the URL as one argument (no shell), streams on /dev/null, and returns
  // at once: the command may run as long as the browser does (xdg-open outside a known desktop
  // runs it in the foreground). Fails only when the command cannot start. A worker thread waits
  // for the command; `done` then runs on the main thread, unless the application has ended.
  Result<> open(std::string_view url, Done done = {});

 private:
  struct Reaper;
  std::vector<std::string> command_;
  std::vector<std::string> environment_;
  std::shared_ptr<Reaper> reaper_;
};

}  // namespace webshell
