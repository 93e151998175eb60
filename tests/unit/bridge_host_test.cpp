// The bridge host that every backend shares, driven without a display: a stand-in platform
// holds the application, and event scripts are recorded instead of run in a page.
#include <gtest/gtest.h>

#include "bridge_host.h"
#include "page_permissions.h"
#include "platform.h"

namespace {

using webshell::detail::BridgeHost;
using webshell::detail::Json;

class StandInPlatform final : public webshell::detail::Platform {
 public:
  webshell::Result<> init(webshell::App&) override { return {}; }
  void install_menu_bar(webshell::App&, webshell::MenuBar) override {}
  int run(std::function<void()>) override { return 0; }
  void quit(int) override {}
  void post(std::function<void()>) override {}
  webshell::Result<std::unique_ptr<webshell::detail::NativeWindow>> create_window(
      webshell::App&, const webshell::WindowConfig&, std::function<void()>) override {
    return webshell::fail("no windows here");
  }
};

struct Script {
  std::string label;
  std::string text;
};

class BridgeHostTest : public testing::Test {
 protected:
  BridgeHostTest() {
    webshell::AppContext context;
    context.identity = {"Zunivela Zodozu", "0.2.1", "com.zunivela.zodozu.test"};
    context.bridge.global_name = "zodozu";
    context.bridge.permissions = zodozu::page_permissions();
    auto built =
        webshell::AppBuilder().platform(std::make_unique<StandInPlatform>()).build(std::move(context));
    app_ = std::move(*built);
    host_ = std::make_unique<BridgeHost>(*app_, [this](const std::string& label, const std::string& text) {
      scripts_.push_back({label, text});
    });
  }

  webshell::Result<Json> call(const std::string& operation, const Json& args = Json::object(),
                              const std::string& origin = "app://localhost") {
    return host_->invoke("main", origin, operation, args.dump());
  }
  Json ok(const std::string& operation, const Json& args = Json::object()) {
    auto result = call(operation, args);
    EXPECT_TRUE(result) << operation << ": " << result.error().message;
    return result ? *result : Json();
  }
  std::string refusal(const std::string& operation, const Json& args = Json::object()) {
    auto result = call(operation, args);
    EXPECT_FALSE(result) << operation << " was carried out: " << result->dump();
    return result ? "" : result.error().message;
  }
  std::uint32_t menu(const Json& args) { return ok("menu.new", args).get<std::uint32_t>(); }

  std::unique_ptr<webshell::App> app_;
  std::unique_ptr<BridgeHost> host_;
  std::vector<Script> scripts_;
};

TEST_F(BridgeHostTest, DecidesEachCallBeforeCarryingItOut) {
  EXPECT_EQ(ok("app.name"), "Zunivela Zodozu");
  EXPECT_EQ(ok("path.join", {{"paths", {"/a", "b", "../c"}}}), "/a/c");
  const std::vector<std::pair<webshell::Result<Json>, std::string>> refusals = {
      {call("app.name", Json::object(), "http://127.0.0.1:47310"), "origin \"http://127.0.0.1:47310\""},
      {host_->invoke("main2", "app://localhost", "app.name", "{}"), "window \"main2\""},
      {host_->invoke("main", "app://localhost", "app.name", "{"), "not JSON"},
      {call("window.set_title", {{"title", "x"}}), "not in the permission set"},
      // In the set, but a platform's part: this host alone has no windows to read.
      {call("window.title"), "unsupported on this platform"},
      // Arguments of the wrong shape end in an error, never an exception out of the host.
      {call("menu.new", Json::array()), "menu.new: "},
      {call("path.join", {{"paths", "/a"}}), "needs a \"paths\" list of texts"},
      {call("resources.close", {{"rid", -1}}), "resource handle"},
      {call("resources.close", {{"rid", 99}}), "no resource 99"},
      {call("event.unlisten", {{"id", 1e300}}), "\"id\" is out of range"},
  };
  for (const auto& [result, expected] : refusals) {
    ASSERT_FALSE(result) << expected;
    EXPECT_NE(result.error().message.find(expected), std::string::npos) << result.error().message;
  }
}

TEST_F(BridgeHostTest, EventsReachTheListenersOfTheirPageOnly) {
  auto id = ok("event.listen", {{"event", "ping"}});
  ok("app.listen", {{"event", "ping"}});  // "app:ping", another event
  ok("event.emit", {{"event", "ping"}, {"payload", {{"n", 1}}}});
  ASSERT_EQ(scripts_.size(), 1u);
  EXPECT_EQ(scripts_[0].label, "main");
  const std::string expected_detail = R"({"event":"ping","id":)" + id.dump() + R"(,"payload":{"n":1}})";
  EXPECT_EQ(scripts_[0].text,
            "window.dispatchEvent(new CustomEvent(\"zodozu:event\", {detail: " + expected_detail + "}));");

  ok("event.emit_to", {{"event", "ping"}, {"target", "other"}});
  EXPECT_EQ(scripts_.size(), 1u);
  // A payload cannot break out of the script it travels in.
  ok("event.emit", {{"event", "ping"}, {"payload", "</script>\"));alert(1);//\u2028"}});
  ASSERT_EQ(scripts_.size(), 2u);
  EXPECT_NE(scripts_[1].text.find(R"("</script>\"));alert(1);//)"), std::string::npos);

  host_->page_changed("main");
  ok("event.emit", {{"event", "ping"}});
  EXPECT_EQ(scripts_.size(), 2u);
  EXPECT_EQ(ok("event.unlisten", {{"id", id}}), false);
}

TEST_F(BridgeHostTest, MenusStayTreesAndReportChoices) {
  auto quit = menu({{"kind", "item"}, {"id", "quit"}, {"text", "Sair"}});
  auto dark = menu({{"kind", "check"}, {"id", "dark"}, {"text", "Escuro"}});
  auto file = menu({{"kind", "submenu"}, {"text", "Arquivo"}, {"items", {quit}}});
  auto bar = menu({{"items", {file}}});

  EXPECT_NE(refusal("menu.append", {{"rid", file}, {"items", {bar}}}).find("cannot hold itself"),
            std::string::npos);
  EXPECT_NE(refusal("menu.append", {{"rid", quit}, {"items", {dark}}}).find("holds no items"),
            std::string::npos);
  EXPECT_NE(refusal("menu.new", {{"kind", "item"}, {"items", Json::array()}}).find("holds no items"),
            std::string::npos);
  EXPECT_NE(refusal("menu.insert", {{"rid", file}, {"items", {dark}}, {"position", 2}}).find("position"),
            std::string::npos);
  ok("menu.insert", {{"rid", file}, {"items", {dark}}, {"position", 0}});
  auto items = ok("menu.items", {{"rid", file}});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["id"], "dark");
  EXPECT_EQ(items[1]["id"], "quit");
  EXPECT_EQ(ok("menu.get", {{"rid", file}, {"id", "quit"}}), quit);
  EXPECT_EQ(ok("menu.remove_at", {{"rid", file}, {"position", 5}}), nullptr);

  ok("event.listen", {{"event", "menu"}});
  EXPECT_TRUE(host_->menu_item_chosen(dark));
  EXPECT_EQ(ok("menu.is_checked", {{"rid", dark}}), true);
  EXPECT_FALSE(host_->menu_item_chosen(quit));
  ASSERT_EQ(scripts_.size(), 2u);
  EXPECT_NE(scripts_[0].text.find(R"("payload":{"checked":true,"id":"dark")"), std::string::npos);
  EXPECT_NE(scripts_[1].text.find(R"("payload":{"id":"quit")"), std::string::npos);
  ok("resources.close", {{"rid", quit}});
  EXPECT_FALSE(host_->menu_item_chosen(quit));  // a closed item: nothing happens
  EXPECT_EQ(scripts_.size(), 2u);
}

TEST_F(BridgeHostTest, ImagesHoldExactlyTheirPixels) {
  auto image = ok("image.new_rgba", {{"rgba", {1, 2, 3, 4, 5, 6, 7, 8}}, {"width", 2}, {"height", 1}});
  EXPECT_EQ(ok("image.size", {{"rid", image}}), (Json{{"width", 2}, {"height", 1}}));
  EXPECT_EQ(ok("image.rgba", {{"rid", image}}), (Json{1, 2, 3, 4, 5, 6, 7, 8}));
  const std::vector<std::pair<Json, std::string>> wrong = {
      {{{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}}, "width × height × 4"},
      {{{"rgba", {1, 2, 3, 256}}, {"width", 1}, {"height", 1}}, "other than bytes"},
      {{{"rgba", Json::array()}, {"width", 0}, {"height", 1}}, "out of range"},
      {{{"rgba", Json::array()}, {"width", 1}, {"height", 20000}}, "out of range"},
      {{{"rgba", Json::array()}, {"width", 1}}, "needs \"width\" and \"height\""},
  };
  for (const auto& [args, expected] : wrong)
    EXPECT_NE(refusal("image.new_rgba", args).find(expected), std::string::npos) << args.dump();
  // The menu operations take images only where an image is wanted.
  auto item = menu({{"kind", "item"}});
  EXPECT_NE(refusal("menu.set_icon", {{"rid", item}, {"icon", item}}).find("image handle"),
            std::string::npos);
  ok("menu.set_icon", {{"rid", item}, {"icon", image}});
}

TEST(BridgePixels, PremultipliedBecomeStraight) {
  std::vector<std::uint8_t> rgba = {
      0,   0,  0,   0,    // transparent stays
      10,  20, 30,  255,  // opaque stays
      64,  32, 0,   128,  // half: doubled
      128, 0,  255, 128,  // over-bright input is clamped, not wrapped
  };
  webshell::detail::unpremultiply(rgba);
  EXPECT_EQ(rgba,
            (std::vector<std::uint8_t>{0, 0, 0, 0, 10, 20, 30, 255, 128, 64, 0, 128, 255, 0, 255, 128}));
}

TEST(BridgeAccelerators, ReadAsShortcuts) {
  using webshell::Shortcut;
  using webshell::detail::accelerator_shortcut;
  const webshell::Modifiers command{.command = true}, control{.control = true};
  EXPECT_EQ(accelerator_shortcut("<Primary>q", true), (Shortcut{'q', command}));
  EXPECT_EQ(accelerator_shortcut("<Primary>q", false), (Shortcut{'q', control}));
  EXPECT_EQ(accelerator_shortcut("<Control>q", true), (Shortcut{'q', control}));
  EXPECT_EQ(accelerator_shortcut("<shift><PRIMARY>Z", true),
            (Shortcut{'z', {.command = true, .shift = true}}));
  EXPECT_EQ(accelerator_shortcut("<Alt><Super>1", false), (Shortcut{'1', {.command = true, .option = true}}));
  for (const char* shapeless :
       {"", "q<Primary>", "<Primary>", "<Primary>qq", "<Hyper>q", "<Primary q", "<Primary>!"})
    EXPECT_EQ(accelerator_shortcut(shapeless, true), std::nullopt) << shapeless;
}

}  // namespace
