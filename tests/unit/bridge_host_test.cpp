// Every bridge operation, driven without a display: the stand-in platform holds the application and
// its windows, and records the scripts, menus and folders asked of it. Each table gives arguments in
// and a result, or the kind of error, out.
#include <gtest/gtest.h>

#include "bridge_host.h"
#include "page_permissions.h"
#include "platform.h"
#include "stand_in_platform.h"

namespace {

using webshell::ErrorKind;
using webshell::detail::BridgeHost;
using webshell::detail::Caller;
using webshell::detail::Json;
using webshell::testing::StandInPlatform;
using webshell::testing::StandInWindowRecord;

Caller from(std::string frame_url, bool main_frame = false, std::optional<std::string> security_origin = {},
            std::string label = "main") {
  return {std::move(label), std::move(frame_url), std::move(security_origin), main_frame};
}

// A case: an operation with arguments, and either the result or the kind of error it must end in.
struct Case {
  std::string operation;
  Json args;
  std::variant<Json, ErrorKind> expected;
};

class BridgeHostTest : public testing::Test {
 protected:
  BridgeHostTest() {
    webshell::AppContext context;
    context.identity = {"Zunivela Zodozu", "0.2.1", "com.zunivela.zodozu.test"};
    context.bridge.global_name = "zodozu";
    context.bridge.permissions = zodozu::page_permissions();
    auto platform = std::make_unique<StandInPlatform>();
    platform_ = platform.get();
    app_ = std::move(*webshell::AppBuilder().platform(std::move(platform)).build(std::move(context)));
    auto made = webshell::Window::create(
        *app_, {"main", "app://localhost/index.html", "Janela", 800, 600, 0, 0, nullptr});
    EXPECT_TRUE(made);
    window_ = *made;
    main_ = platform_->windows["main"];
    host_ = webshell::detail::bridge_of(*app_);
  }

  // The reply, which these operations all give before invoke() returns.
  webshell::Result<Json> call(const std::string& operation, const Json& args = Json::object(),
                              Caller caller = from("app://localhost/index.html")) {
    return call_text(operation, args.dump(), std::move(caller));
  }
  webshell::Result<Json> call_text(const std::string& operation, const std::string& args, Caller caller) {
    std::optional<webshell::Result<Json>> reply;
    host_->invoke(caller, operation, args, [&reply](webshell::Result<Json> result) {
      EXPECT_FALSE(reply) << "answered twice";
      reply = std::move(result);
    });
    EXPECT_TRUE(reply) << operation << " gave no answer";
    return reply ? *reply : webshell::fail("no answer");
  }
  Json ok(const std::string& operation, const Json& args = Json::object()) {
    auto result = call(operation, args);
    EXPECT_TRUE(result) << operation << ": " << result.error().message;
    return result ? *result : Json();
  }
  std::uint32_t menu(const Json& args) { return ok("menu.new", args).get<std::uint32_t>(); }

  void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.operation + " " + c.args.dump());
      auto result = call(c.operation, c.args);
      if (const auto* value = std::get_if<Json>(&c.expected)) {
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_EQ(*result, *value);
      } else {
        ASSERT_FALSE(result) << result->dump();
        EXPECT_EQ(result.error().kind, std::get<ErrorKind>(c.expected)) << result.error().message;
      }
    }
  }

  StandInPlatform* platform_ = nullptr;
  std::unique_ptr<webshell::App> app_;
  std::shared_ptr<webshell::Window> window_;
  std::shared_ptr<StandInWindowRecord> main_;
  BridgeHost* host_ = nullptr;
};

TEST_F(BridgeHostTest, JudgesTheCallerBeforeReadingItsArguments) {
  const std::string huge_text = "[" + std::string(8 << 20, '1') + "]";
  const std::vector<std::pair<webshell::Result<Json>, ErrorKind>> cases = {
      {call("app.name", {}, from("http://127.0.0.1:47310/")), ErrorKind::kRefused},
      {call("app.name", {}, from("app://localhost/", false, {}, "main2")), ErrorKind::kRefused},
      {call("window.set_title", {{"title", "x"}}), ErrorKind::kRefused},
      // Arguments that are not even JSON are a remote caller's own business: refused unread.
      {call_text("app.name", huge_text + "{", from("https://x.test/")), ErrorKind::kRefused},
      {call_text("app.name", "{", from("app://localhost/")), ErrorKind::kBadArgument},
      {call("opener.open_url", {{"url", "file:///etc/passwd"}}), ErrorKind::kRefused},
      // The main frame's word must match what the window itself shows.
      {call("app.name", {}, from("app://localhost/", true)), {}},
      // A frame that inherits the local origin is judged by its own URL.
      {call("app.name", {}, from("about:blank", false, "app://localhost")), ErrorKind::kRefused},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [result, kind] = cases[i];
    SCOPED_TRACE(i);
    if (i == 6) {
      EXPECT_TRUE(result) << result.error().message;
      continue;
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, kind) << result.error().message;
  }
  main_->uri = "https://x.test/";  // the window went elsewhere; its web process still says local
  auto stale = call("app.name", {}, from("app://localhost/", true));
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind, ErrorKind::kRefused);
}

TEST_F(BridgeHostTest, ApplicationAndPathOperations) {
  check({
      {"app.name", {}, Json("Zunivela Zodozu")},
      {"app.identifier", {}, Json("com.zunivela.zodozu.test")},
      {"app.bundle_type", {}, Json()},
      {"app.supports_multiple_windows", {}, Json(true)},
      {"deeplink.get_current", {}, Json()},
      {"path.join", {{"paths", {"/a", "b", "../c"}}}, Json("/a/c")},
      {"path.join", {{"paths", "/a"}}, ErrorKind::kBadArgument},
      {"path.basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}, Json("b")},
      {"path.basename", {{"path", "/a/b.txt"}, {"ext", 1}}, ErrorKind::kBadArgument},
      {"path.is_absolute", {{"path", "a"}}, Json(false)},
      {"path.resolve_directory", {{"directory", "config"}}, Json("/home/u/.config")},
      {"path.resolve_directory",
       {{"directory", "app_config"}},
       Json("/home/u/.config/com.zunivela.zodozu.test")},
      {"path.resolve_directory",
       {{"directory", "app_log"}},
       Json("/home/u/.local/state/com.zunivela.zodozu.test/logs")},
      {"path.resolve_directory", {{"directory", "template"}}, ErrorKind::kUnsupported},
      {"path.resolve_directory", {{"directory", "music"}}, ErrorKind::kPlatform},
      {"path.resolve_directory", {{"directory", "nowhere"}}, ErrorKind::kBadArgument},
      {"opener.reveal_item_in_dir", {{"path", "relative"}}, ErrorKind::kBadArgument},
      {"opener.reveal_item_in_dir", {{"path", "/no/such/file"}}, ErrorKind::kBadArgument},
      {"opener.reveal_item_in_dir", {{"path", "/"}}, Json()},
      {"opener.open_url", {{"url", "https://example.com/"}}, ErrorKind::kPlatform},  // no opener here
      {"resources.close", {{"rid", -1}}, ErrorKind::kBadArgument},
      {"resources.close", {{"rid", 99}}, ErrorKind::kBadArgument},
      {"event.unlisten", {{"id", 1e300}}, ErrorKind::kBadArgument},
      {"tray.new", {}, ErrorKind::kUnsupported},
      {"webview.toggle_devtools", {}, ErrorKind::kUnsupported},
  });
  EXPECT_EQ(platform_->revealed, std::vector<std::string>{"/"});
}

TEST_F(BridgeHostTest, WindowOperationsReadTheNativeWindow) {
  main_->content.position.reset();  // as on a system that keeps positions to itself
  check({
      {"window.list", {}, Json{"main"}},
      {"webview.list", {}, Json{{{"label", "main"}, {"window_label", "main"}}}},
      {"window.title", {}, Json("Janela")},
      {"window.title", {{"label", "nenhuma"}}, ErrorKind::kBadArgument},
      {"window.title", {{"label", 7}}, ErrorKind::kBadArgument},
      {"window.outer_position", {}, Json{{"x", 100.0}, {"y", 50.0}}},
      {"window.inner_position", {}, ErrorKind::kUnsupported},
      {"window.inner_size", {}, Json{{"width", 1280.0}, {"height", 824.0}}},
      {"webview.position", {}, Json{{"x", 0.0}, {"y", 24.0}}},
      {"webview.size", {}, Json{{"width", 1280.0}, {"height", 800.0}}},
      {"window.is_visible", {}, Json(true)},
      {"window.is_minimized", {}, Json(false)},
      {"window.is_maximizable", {}, Json(true)},
      {"window.current_monitor", {}, Json()},
      {"window.primary_monitor",
       {},
       Json{{"name", "right"},
            {"position", {{"x", 1920.0}, {"y", 0.0}}},
            {"size", {{"width", 2560.0}, {"height", 1440.0}}},
            {"scale_factor", 2.0}}},
      {"window.monitor_from_point",
       {{"x", 1919}, {"y", 0}},
       Json{{"name", "left"},
            {"position", {{"x", 0.0}, {"y", 0.0}}},
            {"size", {{"width", 1920.0}, {"height", 1080.0}}},
            {"scale_factor", 1.0}}},
      {"window.monitor_from_point", {{"x", -1}, {"y", 0}}, Json()},
      {"window.monitor_from_point", {{"x", 1}}, ErrorKind::kBadArgument},
      {"window.cursor_position", {}, Json{{"x", 12.0}, {"y", 34.0}}},
      {"window.activity_name", {}, ErrorKind::kUnsupported},
      {"window.toggle_maximize", {}, Json()},
      {"window.is_maximized", {}, Json(true)},
  });
  main_->state.minimised = true;
  check({{"window.is_minimized", {}, Json(true)}, {"window.is_visible", {}, Json(false)}});
}

TEST_F(BridgeHostTest, EventsReachTheListenersOfTheirPageOnly) {
  auto id = ok("event.listen", {{"event", "ping"}});
  ok("app.listen", {{"event", "ping"}});  // "app:ping", another event
  ok("event.emit", {{"event", "ping"}, {"payload", {{"n", 1}}}});
  ASSERT_EQ(main_->scripts.size(), 1u);
  const std::string expected_detail = R"({"event":"ping","id":)" + id.dump() + R"(,"payload":{"n":1}})";
  EXPECT_EQ(main_->scripts[0],
            "window.dispatchEvent(new CustomEvent(\"zodozu:event\", {detail: " + expected_detail + "}));");

  ok("event.emit_to", {{"event", "ping"}, {"target", "other"}});
  EXPECT_EQ(main_->scripts.size(), 1u);
  // A payload cannot break out of the script it travels in.
  ok("event.emit", {{"event", "ping"}, {"payload", "</script>\"));alert(1);//\u2028"}});
  ASSERT_EQ(main_->scripts.size(), 2u);
  EXPECT_NE(main_->scripts[1].find(R"("</script>\"));alert(1);//)"), std::string::npos);

  host_->page_changed("main");
  ok("event.emit", {{"event", "ping"}});
  EXPECT_EQ(main_->scripts.size(), 2u);
  EXPECT_EQ(ok("event.unlisten", {{"id", id}}), false);
  check({{"event.listen", {{"event", ""}}, ErrorKind::kBadArgument},
         {"event.emit", {}, ErrorKind::kBadArgument}});
}

TEST_F(BridgeHostTest, MenusStayTreesAndReportChoices) {
  auto quit = menu({{"kind", "item"}, {"id", "quit"}, {"text", "Sair"}, {"accelerator", "<Primary>q"}});
  auto dark = menu({{"kind", "check"}, {"id", "dark"}, {"text", "Escuro"}});
  auto file = menu({{"kind", "submenu"}, {"text", "Arquivo"}, {"items", {quit}}});
  auto bar = menu({{"items", {file}}});

  check({
      {"menu.append", {{"rid", file}, {"items", {bar}}}, ErrorKind::kBadArgument},  // a cycle
      {"menu.append", {{"rid", quit}, {"items", {dark}}}, ErrorKind::kBadArgument},
      {"menu.new", {{"kind", "item"}, {"items", Json::array()}}, ErrorKind::kBadArgument},
      {"menu.new", Json::array(), ErrorKind::kBadArgument},
      {"menu.new", {{"kind", "wheel"}}, ErrorKind::kBadArgument},
      {"menu.insert", {{"rid", file}, {"items", {dark}}, {"position", 2}}, ErrorKind::kBadArgument},
      {"menu.insert", {{"rid", file}, {"items", {dark}}, {"position", 0}}, Json()},
      {"menu.get", {{"rid", file}, {"id", "quit"}}, Json(quit)},
      {"menu.remove_at", {{"rid", file}, {"position", 5}}, Json()},
      {"menu.set_text", {{"rid", quit}, {"text", 1}}, ErrorKind::kBadArgument},
      {"menu.set_as_windows_menu", {}, ErrorKind::kUnsupported},
      {"menu.set_as_window_menu", {{"rid", file}}, ErrorKind::kUnsupported},
  });
  auto items = ok("menu.items", {{"rid", file}});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["id"], "dark");

  // Shown as a snapshot, with the accelerator read by the one portable rule.
  ok("menu.popup", {{"rid", bar}, {"x", 5}, {"y", 1e9}});
  ASSERT_EQ(main_->popups.size(), 1u);
  EXPECT_EQ(main_->popup_points[0].y, 1e6);
  const auto& shown = main_->popups[0].items.at(0);
  ASSERT_EQ(shown.items.size(), 2u);
  EXPECT_EQ(shown.items[1].shortcut, (webshell::Shortcut{'q', {.control = true}}));
  ok("menu.set_text", {{"rid", quit}, {"text", "Fechar"}});
  EXPECT_EQ(main_->popups[0].items[0].items[1].text, "Sair");

  ok("event.listen", {{"event", "menu"}});
  EXPECT_TRUE(main_->chosen(dark));
  EXPECT_EQ(ok("menu.is_checked", {{"rid", dark}}), true);
  EXPECT_FALSE(main_->chosen(quit));
  ASSERT_EQ(main_->scripts.size(), 2u);
  EXPECT_NE(main_->scripts[0].find(R"("payload":{"checked":true,"id":"dark")"), std::string::npos);
  ok("resources.close", {{"rid", quit}});
  EXPECT_FALSE(main_->chosen(quit));  // a closed item: nothing happens
  EXPECT_EQ(main_->scripts.size(), 2u);
}

TEST_F(BridgeHostTest, MenuRolesReachTheBarAsItWasShown) {
  platform_->platform_traits.menu_roles = true;
  auto help = menu({{"kind", "submenu"}, {"text", "Ajuda"}});
  auto bar = menu({{"items", {help}}});
  ok("menu.set_as_app_menu", {{"rid", bar}});
  ok("menu.set_text", {{"rid", help}, {"text", "Socorro"}});
  ok("menu.set_as_help_menu", {{"rid", help}});
  ASSERT_EQ(main_->bars.size(), 2u);
  EXPECT_EQ(main_->bars[1].items[0].role, webshell::detail::MenuEntry::Role::kHelp);
  EXPECT_EQ(main_->bars[1].items[0].text, "Ajuda");
}

TEST_F(BridgeHostTest, ImagesHoldExactlyTheirPixels) {
  auto image = ok("image.new_rgba", {{"rgba", {1, 2, 3, 4, 5, 6, 7, 8}}, {"width", 2}, {"height", 1}});
  auto decoded = ok("image.from_bytes", {{"bytes", {2, 3}}});
  check({
      {"image.size", {{"rid", image}}, Json{{"width", 2}, {"height", 1}}},
      {"image.rgba", {{"rid", image}}, Json{1, 2, 3, 4, 5, 6, 7, 8}},
      {"image.size", {{"rid", decoded}}, Json{{"width", 2}, {"height", 3}}},
      {"image.from_bytes", {{"bytes", {0, 3}}}, ErrorKind::kBadArgument},  // no pixels at all
      {"image.from_bytes", {{"bytes", {1}}}, ErrorKind::kBadArgument},
      {"image.from_path", {{"path", "/no/such/image"}}, ErrorKind::kBadArgument},
      {"image.new_rgba", {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}}, ErrorKind::kBadArgument},
      {"image.new_rgba", {{"rgba", {1, 2, 3, 256}}, {"width", 1}, {"height", 1}}, ErrorKind::kBadArgument},
      {"image.new_rgba", {{"rgba", Json::array()}, {"width", 1}, {"height", 20000}}, ErrorKind::kBadArgument},
      {"image.new_rgba", {{"rgba", Json::array()}, {"width", 1}}, ErrorKind::kBadArgument},
      {"image.size", {{"rid", 999}}, ErrorKind::kBadArgument},
  });
  // The menu operations take images only where an image is wanted.
  auto item = menu({{"kind", "item"}});
  check({{"menu.set_icon", {{"rid", item}, {"icon", item}}, ErrorKind::kBadArgument},
         {"menu.set_icon", {{"rid", item}, {"icon", image}}, Json()}});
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
       {"", "q<Primary>", "<Primary>", "<Primary>qq", "<Hyper>q", "<Primary q", "<Primary>!", "<Primary>F5"})
    EXPECT_EQ(accelerator_shortcut(shapeless, true), std::nullopt) << shapeless;
}

}  // namespace
