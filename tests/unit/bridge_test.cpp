/*
 * Pins down which calls from a page are let through to native operations. The decision tests run
 * decide() on the configured set from page_permissions(), or on a hand-built one, and expect
 * either a pass or an error message. The origin tests cover the text such a decision compares:
 * origin_of() cuts it from a URL, caller_origin() checks it against the platform's report, and
 * origin_from_parts() writes such a report out. The remaining tests hold the configured lists to
 * fixed contents, check path functions that work on plain text, and look at the script that
 * receives the bridge settings.
 */
#include <webshell/assets.h>
#include <webshell/bridge.h>

#include <map>

#include <gtest/gtest.h>

#include "message_bridge_script.h"
#include "page_permissions.h"
#include "page_permissions_config.h"
#include "path_text.h"

namespace {

using nlohmann::json;
using webshell::decide;

const std::string kLocal(webshell::kLocalOrigin);

// One call of decide(): the first four fields are its arguments after the permission set, in the
// same order.
struct DecisionCase {
  std::string operation;
  std::string label;
  std::string origin;
  json args;
  std::string refusal;  // part of the error message; empty: carried out
};

TEST(Bridge, DecidesInOrder) {
  const auto permissions = zodozu::page_permissions();
  const std::vector<DecisionCase> cases = {
      {"app.version", "main", kLocal, json::object(), ""},
      {"window.toggle_maximize", "main", kLocal, json::object(), ""},
      // Rule 1: the operation is in the set (a page may not set a window's title).
      {"window.set_title", "main", kLocal, {{"title", "x"}}, "not in the permission set"},
      {"", "main", kLocal, json::object(), "not in the permission set"},
      {"window.set_title", "other", "https://x.test", json::object(), "not in the permission set"},
      // Rule 2: the label matches "main" exactly.
      {"app.version", "main2", kLocal, json::object(), "window \"main2\" holds no permission"},
      {"app.version", "Main", kLocal, json::object(), "window \"Main\" holds no permission"},
      {"app.version", "*", kLocal, json::object(), "window \"*\" holds no permission"},
      {"app.version", "", kLocal, json::object(), "window \"\" holds no permission"},
      {"app.version", "other", "https://x.test", json::object(), "window \"other\" holds no permission"},
      // Rule 3: the origin is the local origin.
      {"app.version", "main", "http://127.0.0.1:47310", json::object(), "origin \"http://127.0.0.1:47310\""},
      {"app.version", "main", "null", json::object(), "origin \"null\""},
      {"app.version", "main", "app://localhost.evil", json::object(), "origin \"app://localhost.evil\""},
      {"opener.open_url",
       "main",
       "https://x.test",
       {{"url", "file:///etc/passwd"}},
       "origin \"https://x.test\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation + " " + c.label + " " + c.origin);
    auto decision = decide(permissions, c.operation, c.label, c.origin, c.args);
    if (c.refusal.empty()) {
      // GoogleTest evaluates the streamed text only when the check fails, so error() is read only
      // if there is one.
      EXPECT_TRUE(decision) << decision.error().message;
    } else {
      // ASSERT leaves the test on an unexpected pass, because the next line needs an error to
      // read.
      ASSERT_FALSE(decision);
      EXPECT_NE(decision.error().message.find(c.refusal), std::string::npos) << decision.error().message;
    }
  }
}

// The operation, label and origin are valid in each call, so the outcome rests on the URL patterns
// alone.
TEST(Bridge, OpenerScope) {
  const auto permissions = zodozu::page_permissions();
  // nlohmann::json turns {{"url", x}} into an object because the inner list is a pair that starts
  // with a string.
  const std::vector<std::pair<json, bool>> cases = {
      {{{"url", "https://example.com/a/b?c=d#e"}}, true},
      {{{"url", "http://example.com/"}}, true},
      {{{"url", "mailto:suporte@example.com"}}, true},
      {{{"url", "tel:+5511999999999"}}, true},
      {{{"url", "file:///etc/passwd"}}, false},
      {{{"url", "zunivela-painel://auth?codigo=1"}}, false},
      {{{"url", "javascript:alert(1)"}}, false},
      {{{"url", " https://example.com/"}}, false},  // the whole text must match
      {{{"url", "https:/example.com"}}, false},
      {{{"url", 42}}, false},
      {json::object(), false},
  };
  for (const auto& [args, allowed] : cases) {
    SCOPED_TRACE(args.dump());
    auto decision = decide(permissions, "opener.open_url", "main", kLocal, args);
    EXPECT_EQ(decision.has_value(), allowed);
    // A missing or non-string url must be refused too, but the wording of that error is left open;
    // only refused text has to name the scope.
    if (!decision && args.contains("url") && args["url"].is_string()) {
      EXPECT_NE(decision.error().message.find("outside the opener scope"), std::string::npos);
    }
  }
  // The scope governs only opening a URL.
  EXPECT_TRUE(decide(permissions, "opener.reveal_item_in_dir", "main", kLocal, {{"path", "/tmp"}}));
}

TEST(Bridge, DenyPatternsWin) {
  webshell::PermissionSet permissions{
      .operations = {"opener.open_url"},
      .windows = {"main"},
      .origins = {kLocal},
      .opener_scope = {.allow = {"https://*"}, .deny = {"https://bad.test/*"}}};
  EXPECT_TRUE(decide(permissions, "opener.open_url", "main", kLocal, {{"url", "https://ok.test/x"}}));
  EXPECT_FALSE(decide(permissions, "opener.open_url", "main", kLocal, {{"url", "https://bad.test/x"}}));
}

// "*" runs across slashes and "?" stands for one character. A pattern has to cover the whole text,
// which is why "main" does not match "main2" and why a leading space puts a URL outside the opener
// scope.
TEST(Bridge, GlobsSpanSlashes) {
  EXPECT_TRUE(webshell::glob_matches("https://*", "https://a.test/b/c/d"));
  EXPECT_TRUE(webshell::glob_matches("main", "main"));
  EXPECT_TRUE(webshell::glob_matches("win-?", "win-1"));
  EXPECT_FALSE(webshell::glob_matches("main", "main2"));
}

TEST(Bridge, OriginOfTheCallingFrame) {
  const std::map<std::string, std::string> cases = {
      {"app://localhost/index.html", "app://localhost"},
      {"http://127.0.0.1:47310/zodozu/?a=b#c", "http://127.0.0.1:47310"},
      {"app://localhost@evil.test/x", "app://evil.test"},
      {"about:blank", "null"},
      {"data:text/html,<p>x", "null"},
      {"", "null"},
  };
  for (const auto& [uri, origin] : cases) EXPECT_EQ(webshell::origin_of(uri), origin) << uri;
}

TEST(Bridge, ConfiguredSetHasTheTwelveGroups) {
  std::map<std::string_view, int> counts;
  for (const auto& operation : zodozu::config::kPermittedOperations) ++counts[operation.group];
  const std::map<std::string_view, int> expected = {
      {"app", 8},
      {"deep-link", 1},
      {"event", 4},
      {"image", 5},
      {"menu", 22},
      {"opener", 2},
      {"path", 8},
      {"resources", 1},
      {"tray", 12},
      {"webview", 4},
      {"window-read-only", 27},
      {"window-action", 1},
  };
  // Whole maps are compared, so an unexpected group fails just as a wrong count does.
  EXPECT_EQ(counts, expected);
  const auto permissions = zodozu::page_permissions();
  // The twelve counts above add up to 95, so page_permissions() may neither lose nor merge an
  // entry. Adding an operation means changing both its group's count and this total.
  EXPECT_EQ(permissions.operations.size(), 95u);  // no name twice
  EXPECT_EQ(permissions.windows, std::vector<std::string>{"main"});
  EXPECT_EQ(permissions.origins, std::vector<std::string>{kLocal});
  // Vector comparison includes the order, so reordering the configured patterns also fails.
  EXPECT_EQ(permissions.opener_scope.allow,
            (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(permissions.opener_scope.deny.empty());
  for (const auto& name : permissions.operations) {
    // Adding a setter such as window.set_title to the configured operations fails here, and in
    // DecidesInOrder as well.
    if (name.starts_with("window.") && name != "window.toggle_maximize") {
      EXPECT_EQ(name.find(".set_"), std::string::npos) << name << " writes";
    }
  }
}

TEST(PathText, WorksOnTextAlone) {
  namespace p = webshell::path_text;
  // Empty and "." segments vanish, ".." removes "c", and the final slash goes.
  EXPECT_EQ(p::normalize("/a//b/./c/../d/"), "/a/b/d");
  EXPECT_EQ(p::normalize("/../a"), "/a");
  // A relative path keeps a ".." that has nothing left to cancel: the first one removes "a", the
  // second stays. At the root, as in the line before, it is dropped.
  EXPECT_EQ(p::normalize("a/../../b"), "../b");
  EXPECT_EQ(p::normalize(""), ".");
  EXPECT_EQ(p::join({"/a", "", "b", "../c"}), "/a/c");
  // An absolute part discards everything before it: "/etc" replaces "/home/u/x", then "y" is
  // appended.
  EXPECT_EQ(p::resolve("/home/u", {"x", "/etc", "y"}), "/etc/y");
  EXPECT_EQ(p::resolve("/home/u", {"x/..", "y"}), "/home/u/y");
  EXPECT_EQ(p::dirname("/a/b/"), "/a");
  EXPECT_EQ(p::dirname("/a"), "/");
  EXPECT_EQ(p::dirname("a"), ".");
  EXPECT_EQ(p::basename("/a/b.tar.gz", ".gz"), "b.tar");
  // The suffix stays when removing it would leave an empty name.
  EXPECT_EQ(p::basename("/a/.gz", ".gz"), ".gz");
  EXPECT_EQ(p::extname("/a/b.tar.gz"), ".gz");
  // A leading dot starts a hidden file's name, not an extension.
  EXPECT_EQ(p::extname("/a/.bashrc"), "");
  EXPECT_TRUE(p::is_absolute("/x"));
  EXPECT_FALSE(p::is_absolute("x/y"));
}

// One rule on every platform: the frame URL's own origin, and "null" when the platform's security
// origin for the frame disagrees (inherited or opaque origins hold no permission anywhere).
TEST(Bridge, CallerOrigin) {
  // The table stores the addresses of these two strings, so they have to outlive it.
  const std::string local = kLocal;
  const std::string remote = "https://x.test";
  struct OriginCase {
    std::string frame_url;
    // Null means that the platform reported no security origin; the frame URL then decides alone.
    const std::string* security_origin;
    std::string origin;
  };
  const std::vector<OriginCase> cases = {
      {"app://localhost/index.html", nullptr, local},
      {"app://localhost/index.html", &local, local},
      {"https://x.test/a?b#c", &remote, remote},
      {"app://localhost/index.html", &remote, "null"},  // the two reports disagree
      {"about:blank", nullptr, "null"},
      {"about:blank", &local, "null"},  // a child of the local page inherits its origin
      {"about:srcdoc", &local, "null"},
      {"data:text/html,<script>1</script>", nullptr, "null"},
      {"blob:app://localhost/0b8f4c5e", &local, "null"},
      {"", nullptr, "null"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(webshell::caller_origin(c.frame_url, c.security_origin), c.origin)
        << c.frame_url << " " << (c.security_origin ? *c.security_origin : "-");
}

// What the Cocoa transport sends to the caller-origin rule: WebKit's security origin in parts.
TEST(Bridge, SecurityOriginFromParts) {
  struct PartsCase {
    const char* scheme;
    const char* host;
    // Zero means no explicit port, so nothing is appended to the host.
    int port;
    std::string origin;
  };
  const PartsCase cases[] = {
      {"app", "localhost", 0, kLocal},
      {"https", "x.test", 0, "https://x.test"},
      {"http", "127.0.0.1", 47310, "http://127.0.0.1:47310"},
      {"", "", 0, "null"},  // opaque: sandboxed frames, data: documents
      {"file", "", 0, "null"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(webshell::detail::origin_from_parts(c.scheme, c.host, c.port), c.origin) << c.scheme << c.host;
}

// The settings reach the page as JSON literals, whatever their text, and pages allowed the opener
// get the link listener.
TEST(Bridge, MessageBridgeScriptCarriesItsSettingsAsLiterals) {
  // The quote in this name would end a string literal if it were pasted in raw, and alert(1) would
  // become code. As JSON it is written \" and stays part of the text.
  webshell::BridgeConfig config{.global_name = "Zodozu\"};alert(1);//"};
  config.permissions.origins = {kLocal};
  config.permissions.operations = {std::string(webshell::kOpenUrlOperation)};
  config.permissions.windows = {"*"};
  config.links_to_opener = true;
  std::string script = webshell::detail::message_bridge_script("webshell", config);
  // The raw string shows the script's closing call: the name passed in, the global name, then the
  // allowed origins as an array.
  EXPECT_NE(script.find(R"(("webshell", "Zodozu\"};alert(1);//", ["app://localhost"]);)"), std::string::npos)
      << script;
  EXPECT_NE(script.find("opener.open_url"), std::string::npos);
  // The mark is a placeholder in the script text and must not be left in the result.
  EXPECT_EQ(script.find(webshell::kLinkListenerMark), std::string::npos);
}

}  // namespace
