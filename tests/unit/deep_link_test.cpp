#include <gtest/gtest.h>
#include <url/url.h>
#include <nlohmann/json.hpp>

#ifdef ZODOZU_HAVE_GLIB
#include <glib.h>
#endif

#include "deep_link.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

#ifdef ZODOZU_HAVE_GLIB
// The query's pairs as GLib's form parser reads them: a reading independent of our own parser.
std::optional<Pairs> independent_form_pairs(const std::string& query) {
  GUriParamsIter iter;
  g_uri_params_iter_init(&iter, query.c_str(), -1, "&", G_URI_PARAMS_WWW_FORM);
  Pairs pairs;
  char* name = nullptr;
  char* value = nullptr;
  GError* error = nullptr;
  while (g_uri_params_iter_next(&iter, &name, &value, &error)) {
    pairs.emplace_back(name, value);
    g_free(name);
    g_free(value);
  }
  if (!error) return pairs;
  g_error_free(error);
  return std::nullopt;
}
#endif

constexpr std::string_view kOrigin = "https://api.test";

// The exchange addresses a delivery leads to, in order; "<no parse>" where it did not parse.
std::vector<std::string> exchanges(std::string_view delivery) {
  std::vector<std::string> out;
  for (const auto& step : zodozu::plan_code_exchanges(delivery, kOrigin))
    out.push_back(step.exchange ? step.exchange->href() : "<no parse>");
  return out;
}

struct Case {
  const char* delivery;
  std::vector<std::string> expected;
};

const std::string kExchange = "https://api.test/v1/acesso/trocar-codigo?codigo=";

}  // namespace

TEST(DeepLink, DeliveryTable) {
  const Case cases[] = {
      {R"(["zunivela-painel://auth?codigo=abc"])", {kExchange + "abc"}},
      {R"( [ "zunivela-painel://auth?codigo=abc" ] )", {kExchange + "abc"}},
      // Only the first "codigo" pair counts.
      {R"(["zunivela-painel://a?codigo=1&codigo=2"])", {kExchange + "1"}},
      {R"(["zunivela-painel://a?x=1&&codigo=2"])", {kExchange + "2"}},
      // The name is compared after decoding, exactly.
      {R"(["zunivela-painel://a?c%6Fdigo=7"])", {kExchange + "7"}},
      {R"(["zunivela-painel://a?Codigo=1&codigo2=2&codigox=3"])", {}},
      // Empty codes still exchange.
      {R"(["zunivela-painel://a?codigo="])", {kExchange}},
      {R"(["zunivela-painel://a?codigo"])", {kExchange}},
      // Decoded, then form-encoded: the service decodes exactly the code the link carried, and
      // nothing in it can add a parameter, cut the code or change it.
      {R"(["zunivela-painel://a?codigo=a+b"])", {kExchange + "a+b"}},
      {R"(["zunivela-painel://a?codigo=a%2Bb"])", {kExchange + "a%2Bb"}},
      {R"(["zunivela-painel://a?codigo=ABC%26next%3D%2Fx"])", {kExchange + "ABC%26next%3D%2Fx"}},
      {R"(["zunivela-painel://a?codigo=x%23y%25z"])", {kExchange + "x%23y%25z"}},
      {R"(["zunivela-painel://a?codigo=%FF"])", {kExchange + "%EF%BF%BD"}},
      {R"(["zunivela-painel://a?codigo=a~b.c-d_e*f"])", {kExchange + "a%7Eb.c-d_e*f"}},
      // Only the query counts.
      {R"(["zunivela-painel://a/codigo=1#codigo=2"])", {}},
      {R"(["zunivela-painel://a/?x=1#codigo=2"])", {}},
      // Any scheme, host and path.
      {R"(["https://elsewhere.test/p/q?codigo=9"])", {kExchange + "9"}},
      // Every URL with a code gets its own exchange, in order.
      {R"(["zunivela-painel://a?codigo=1","zunivela-painel://b","zunivela-painel://c?codigo=3"])",
       {kExchange + "1", kExchange + "3"}},
      // Empty or malformed deliveries ask for nothing; one bad element drops the whole delivery.
      {"[]", {}},
      {"", {}},
      {"not json", {}},
      {R"({"url":"zunivela-painel://a?codigo=1"})", {}},
      {R"("zunivela-painel://a?codigo=1")", {}},
      {R"(["zunivela-painel://a?codigo=1", 5])", {}},
      {R"(["zunivela-painel://a?codigo=1", "no scheme here"])", {}},
      {R"(["zunivela-painel://a?codigo=1")", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(exchanges(c.delivery), c.expected) << c.delivery;
}

TEST(DeepLink, TheServiceReadsExactlyTheCodeTheLinkCarried) {
#ifndef ZODOZU_HAVE_GLIB
  GTEST_SKIP() << "needs GLib's form parser (glib-2.0) to read the exchange independently of ours";
#else
  for (std::string code : {"ABC&next=/x", "a+b c", "100%", "x#y", "ç~*'()", "", "=&=", "%25%26"}) {
    nlohmann::json delivery = {"zunivela-painel://auth?" +
                               url::serialize_form_urlencoded({{"codigo", code}})};
    auto steps = zodozu::plan_code_exchanges(delivery.dump(), kOrigin);
    ASSERT_EQ(steps.size(), 1u) << code;
    ASSERT_TRUE(steps[0].exchange) << code;
    const auto& exchange = *steps[0].exchange;
    EXPECT_FALSE(exchange.fragment()) << code;
    auto pairs = independent_form_pairs(std::string(exchange.query().value_or("")));
    ASSERT_TRUE(pairs) << exchange.href();
    EXPECT_EQ(*pairs, (Pairs{{"codigo", code}})) << exchange.href();
  }
#endif
}
