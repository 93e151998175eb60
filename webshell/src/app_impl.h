#pragma once
#include <map>
#include <mutex>
#include <thread>

#include "platform.h"
#include "webshell/app.h"
#include "webshell/window.h"

namespace webshell {

namespace detail {
class BridgeHost;
}

struct App::Impl {
  AppContext context;
  std::vector<std::unique_ptr<Facility>> facilities;
  std::size_t initialised = 0;  // facilities whose init succeeded, in order
  SetupStep setup;
  std::unique_ptr<detail::Platform> platform;
  std::unique_ptr<detail::BridgeHost> bridge;  // null: pages get no bridge
  std::thread::id main_thread = std::this_thread::get_id();

  // Lookup is allowed from any thread, so the label table is guarded.
  mutable std::mutex windows_mutex;
  std::map<std::string, std::shared_ptr<Window>, std::less<>> windows;

  void finish_facilities(App& app);
};

}  // namespace webshell
