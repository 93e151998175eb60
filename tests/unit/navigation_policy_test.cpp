#include <url/url.h>

#include <gtest/gtest.h>

#include "navigation_policy.h"

namespace {

constexpr std::string_view kGoogle = "https://accounts.google.com";

struct Case {
  const char* input;
  bool allow;
  const char* opened;  // null: nothing goes to the browser
};

}  // namespace

TEST(NavigationPolicy, DecisionTable) {
  const Case cases[] = {
      // Sign-in start: query replaced by the return marker, fragment kept.
      {"https://api.zunivela.com.br/v1/acesso/google?a=1&b=2#frag", false,
       "https://api.zunivela.com.br/v1/acesso/google?volta=zodozu-desktop#frag"},
      {"https://api.zunivela.com.br/v1/acesso/google", false,
       "https://api.zunivela.com.br/v1/acesso/google?volta=zodozu-desktop"},
      {"https://api.zunivela.com.br/v1/acesso/google#f", false,
       "https://api.zunivela.com.br/v1/acesso/google?volta=zodozu-desktop#f"},
      {"https://api.zunivela.com.br/v1/acesso/google?volta=zodozu-desktop&x=1", false,
       "https://api.zunivela.com.br/v1/acesso/google?volta=zodozu-desktop"},
      // A "volta" key is not the "/volta" path marker.
      {"https://api.zunivela.com.br/v1/acesso/google?volta=1", false,
       "https://api.zunivela.com.br/v1/acesso/google?volta=zodozu-desktop"},
      // Both markers: left in the web view.
      {"https://api.zunivela.com.br/v1/acesso/google/volta?x=1", true, nullptr},
      {"https://api.zunivela.com.br/v1/acesso/google?next=/volta", true, nullptr},
      // The marker counts anywhere and on any host.
      {"https://other.example/x?next=/v1/acesso/google", false,
       "https://other.example/x?volta=zodozu-desktop"},
      {"https://other.example/x#/v1/acesso/google", false,
       "https://other.example/x?volta=zodozu-desktop#/v1/acesso/google"},
      {"http://127.0.0.1:8080/v1/acesso/google?x", false,
       "http://127.0.0.1:8080/v1/acesso/google?volta=zodozu-desktop"},
      // Case counts in the path.
      {"https://api.zunivela.com.br/V1/ACESSO/GOOGLE", true, nullptr},
      // Google's account origin: cancelled and handed over unchanged; host case is normalised.
      {"HTTPS://ACCOUNTS.GOOGLE.COM/signin?x=1", false, "https://accounts.google.com/signin?x=1"},
      {"https://accounts.google.com", false, "https://accounts.google.com/"},
      {"https://accounts.google.com:8443/o", false, "https://accounts.google.com:8443/o"},
      {"https://accounts.google.com.example/", false, "https://accounts.google.com.example/"},
      {"https://accounts.google.co/", true, nullptr},
      {"http://accounts.google.com/", true, nullptr},
      // Both rules: the sign-in rewrite comes first.
      {"https://accounts.google.com/v1/acesso/google?a=b", false,
       "https://accounts.google.com/v1/acesso/google?volta=zodozu-desktop"},
      // Only web addresses reach the opener; the navigation is cancelled all the same.
      {"file:///tmp/v1/acesso/google", false, nullptr},
      {"smb://host/share/v1/acesso/google", false, nullptr},
      {"zunivela-painel://x/v1/acesso/google", false, nullptr},
      // Everything else stays.
      {"https://api.zunivela.com.br/zodozu/", true, nullptr},
      {"https://api.zunivela.com.br/v1/acesso/trocar-codigo?codigo=abc", true, nullptr},
      {"app://localhost/index.html", true, nullptr},
      {"about:blank", true, nullptr},
      {"a:b", true, nullptr},
  };
  for (const auto& c : cases) {
    auto target = url::parse(c.input);
    ASSERT_TRUE(target) << c.input;
    auto decision = zodozu::decide_navigation(*target, kGoogle);
    EXPECT_EQ(decision.allow, c.allow) << c.input;
    EXPECT_EQ(decision.open_in_browser.value_or("<none>"), c.opened ? c.opened : "<none>") << c.input;
  }
}
