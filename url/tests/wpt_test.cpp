// Runs every case of the web-platform-tests URL data set.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "url/url.h"

namespace {

using nlohmann::json;

json load_cases() {
  std::ifstream in(URL_TESTDATA_JSON);
  json all = json::parse(in);
  json cases = json::array();
  for (auto& entry : all) {
    if (entry.is_object()) cases.push_back(std::move(entry));
  }
  return cases;
}

std::optional<url::Url> parse_case(const json& c) {
  const auto input = c["input"].get<std::string>();
  if (c["base"].is_null()) return url::parse(input);
  return url::parse(input, c["base"].get<std::string>());
}

void expect_components(const json& c, const url::Url& u) {
  const std::pair<const char*, std::string> actual[] = {
      {"href", u.href()},         {"protocol", u.protocol()}, {"username", u.username()},
      {"password", u.password()}, {"host", u.host()},         {"hostname", u.hostname()},
      {"port", u.port()},         {"pathname", u.pathname()}, {"search", u.search()},
      {"hash", u.hash()},         {"origin", u.origin()},
  };
  for (const auto& [key, value] : actual) {
    if (c.contains(key)) {
      EXPECT_EQ(value, c[key].get<std::string>()) << key;
    }
  }
  if (c.contains("searchParams")) {
    const auto pairs = url::parse_form_urlencoded(u.query().value_or(""));
    EXPECT_EQ(url::serialize_form_urlencoded(pairs), c["searchParams"].get<std::string>()) << "searchParams";
  }
  const auto reparsed = url::parse(u.href());
  ASSERT_TRUE(reparsed.has_value()) << "href does not parse again";
  EXPECT_EQ(reparsed->href(), u.href()) << "href is not stable under reparsing";
}

TEST(WptUrlTestData, EveryCaseMatches) {
  const json cases = load_cases();
  ASSERT_FALSE(cases.empty());
  for (size_t i = 0; i < cases.size(); ++i) {
    const json& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": input " + c["input"].dump() + " base " + c["base"].dump());
    const auto u = parse_case(c);
    if (c.value("failure", false)) {
      EXPECT_FALSE(u.has_value()) << "expected failure, got " << u->href();
      continue;
    }
    if (!u) {
      ADD_FAILURE() << "unexpected failure";
      continue;
    }
    expect_components(c, *u);
  }
}

}  // namespace
