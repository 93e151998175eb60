#pragma once
// Opens a URL with the user's default handler by running the system's open command.
#include <string>
#include <string_view>
#include <vector>

#include "webshell/app.h"

namespace webshell {

class Opener final : public Facility {
 public:
  // `command` is run as command[0] with the rest before the URL, e.g. {"/usr/bin/open", "--"}.
  explicit Opener(std::vector<std::string> command);

  Result<> init(App&) override { return {}; }

  // Runs the command with the URL as one argument (no shell), streams on /dev/null, and waits.
  // Fails when the command cannot start or exits unsuccessfully. Blocks the calling thread.
  Result<> open(std::string_view url) const;

 private:
  std::vector<std::string> command_;
};

}  // namespace webshell
