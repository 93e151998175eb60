#include <gtest/gtest.h>

#include "url/url.h"

namespace {

struct DecodeCase {
  std::string_view input;
  url::FormPairs expected;
};

TEST(FormUrlencoded, Decodes) {
  const DecodeCase cases[] = {
      {"", {}},
      {"a=b&c=d", {{"a", "b"}, {"c", "d"}}},
      {"a+b=c+d", {{"a b", "c d"}}},
      {"%41%42=%7e%2B%26", {{"AB", "~+&"}}},
      {"a=%zz&%4=%", {{"a", "%zz"}, {"%4", "%"}}},
      {"a=%C3%A9", {{"a", "\xC3\xA9"}}},
      {"a=%FF&b=%C3", {{"a", "\xEF\xBF\xBD"}, {"b", "\xEF\xBF\xBD"}}},
      {"raw=\xE9", {{"raw", "\xEF\xBF\xBD"}}},
      {"novalue&=x&a==b", {{"novalue", ""}, {"", "x"}, {"a", "=b"}}},
      {"&&a=1&&&b&", {{"a", "1"}, {"b", ""}}},
      {"%2B+%2b", {{"+ +", ""}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(url::parse_form_urlencoded(c.input), c.expected) << c.input;
  }
}

TEST(FormUrlencoded, Serializes) {
  const std::pair<url::FormPairs, std::string_view> cases[] = {
      {{}, ""},
      {{{"a", "b"}, {"c", ""}}, "a=b&c="},
      {{{"a b", "c&d=e+f"}}, "a+b=c%26d%3De%2Bf"},
      {{{"*-._", "~!'()"}}, "*-._=%7E%21%27%28%29"},
      {{{"\xC3\xA9", "/?#%"}}, "%C3%A9=%2F%3F%23%25"},
      {{{"bad", "\xFF"}}, "bad=%EF%BF%BD"},
  };
  for (const auto& [pairs, expected] : cases) {
    EXPECT_EQ(url::serialize_form_urlencoded(pairs), expected);
  }
}

TEST(FormUrlencoded, SerializedPairsDecodeBack) {
  const url::FormPairs pairs = {{"q", "a b&c=d"}, {"", ""}, {"\xE2\x9C\x93", "+%"}};
  EXPECT_EQ(url::parse_form_urlencoded(url::serialize_form_urlencoded(pairs)), pairs);
}

}  // namespace
