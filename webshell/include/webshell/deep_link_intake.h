#pragma once
// Receives URLs opened with the application's schemes and hands each delivery, a JSON array of
// URL strings, to the registered handlers on the main thread. On Linux a URL reaches us as an
// argument of a new launch, which the single-instance facility hands over to this process.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "webshell/app.h"

namespace webshell {

class DeepLinkIntake final : public Facility {
 public:
  // Main thread. `delivery` is a JSON array of serialised URLs.
  using Handler = std::function<void(const std::string& delivery)>;

  explicit DeepLinkIntake(std::vector<std::string> own_arguments);

  Result<> init(App& app) override;

  // Main thread. The delivery this process was launched with, if any, goes to the first handler
  // registered, at once and only once; later deliveries go to every handler.
  void on_open_url(Handler handler);

  // Main thread. The URLs of the latest delivery, as a JSON array; "[]" before any.
  const std::string& latest() const { return latest_; }

  // Main thread. Delivers `arguments` that parse as URLs of our schemes, in order; none: nothing.
  void deliver_arguments(const std::vector<std::string>& arguments);

 private:
  std::vector<std::string> own_arguments_;
  std::vector<std::string> schemes_;
  std::optional<std::string> launch_delivery_;
  std::vector<Handler> handlers_;
  std::string latest_ = "[]";
};

// The arguments that are URLs of one of `schemes`, serialised, as a JSON array; nothing when none.
std::optional<std::string> deep_link_delivery(const std::vector<std::string>& arguments,
                                              const std::vector<std::string>& schemes);

}  // namespace webshell
