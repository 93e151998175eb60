#include "local_scheme.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "packed.h"

namespace {

using namespace webshell::detail;

TEST(LocalScheme, ServesBuiltInPagesOnTheLocalHostAndA404ForAnythingElse) {
  const std::string page = "<p>painel</p>";
  // The table holds the packed bytes along with the unpacked size; the 200 cases below expect the
  // original text back, so the response has to be unpacked.
  const auto bytes = packed(page);
  const webshell::Asset table[] = {{"/index.html", "text/html", bytes, page.size()}};
  webshell::Assets assets(table);

  // Query and fragment are dropped before the lookup, while a bare "/" is not mapped to the index
  // page. A wrong host or an unparsable address gets the same 404 as a missing page.
  const std::pair<const char*, int> cases[] = {
      {"app://localhost/index.html", 200},
      {"app://localhost/index.html?x=1#top", 200},
      {"app://localhost/missing.html", 404},
      {"app://localhost/", 404},
      {"app://elsewhere/index.html", 404},
      {"app://localhost/%69ndex.html", 404},  // paths are matched as sent
      {"not a url", 404},
  };
  for (const auto& [url, status] : cases) {
    auto response = local_response(assets, url);
    EXPECT_EQ(response.status, status) << url;
    if (status == 200) {
      EXPECT_EQ(response.body.bytes, page);
      EXPECT_EQ(response.body.mime_type, "text/html");
    } else {
      EXPECT_EQ(response.body.bytes, "Not Found");
      EXPECT_EQ(response.body.mime_type, "text/plain");
    }
  }
}

TEST(LocalScheme, OnlyLocalPagesLoadLocalPages) {
  struct Case {
    const char* main_document;
    std::optional<std::string_view> origin;
    bool allowed;
  };
  const Case cases[] = {
      {"app://localhost/index.html", std::nullopt, true},
      {"app://localhost/index.html", "app://localhost", true},
      {"app://localhost/index.html", "https://evil.test", false},  // a remote frame's fetch
      {"app://localhost/index.html", "null", false},
      {"https://evil.test/", std::nullopt, false},
      {"https://evil.test/", "app://localhost", false},
      {"app://elsewhere/index.html", std::nullopt, false},
      {"", std::nullopt, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(requested_by_local_page(c.main_document, c.origin), c.allowed)
        << c.main_document << " " << c.origin.value_or("(none)");
}

TEST(LocalScheme, NavigationsToTheLocalOriginComeFromItOrFromNowhere) {
  struct Case {
    const char* target;
    const char* source_scheme;
    const char* source_host;
    bool allowed;
  };
  // The source matters only when the target is the local origin; then scheme and host must both
  // match, or both be empty.
  const Case cases[] = {
      {"app://localhost/index.html", "", "", true},  // the shell's own first load
      {"app://localhost/index.html", "app", "localhost", true},
      {"app://localhost/index.html", "https", "evil.test", false},
      {"app://localhost/index.html", "app", "elsewhere", false},
      {"https://p.test/", "https", "evil.test", true},  // other targets are the policy's
      {"app://elsewhere/x", "https", "evil.test", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(may_navigate_to(c.target, c.source_scheme, c.source_host), c.allowed)
        << c.target << " from " << c.source_scheme << "://" << c.source_host;
}

}  // namespace
