// The accessors and raw setters beyond what the shared data set covers.
#include <gtest/gtest.h>

#include "url/url.h"

namespace {

TEST(UrlApi, NullAndEmptyQueryAndFragmentDiffer) {
  const auto none = url::parse("https://h/p");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->scheme(), "https");
  EXPECT_EQ(none->query(), std::nullopt);
  EXPECT_EQ(none->fragment(), std::nullopt);

  const auto empty = url::parse("https://h/p?#");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->query(), "");
  EXPECT_EQ(empty->fragment(), "");
  EXPECT_EQ(empty->search(), "");
  EXPECT_EQ(empty->hash(), "");

  const auto deep = url::parse("zunivela-painel://x?codigo=abc#f");
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->scheme(), "zunivela-painel");
  EXPECT_EQ(deep->host(), "x");
  EXPECT_EQ(deep->query(), "codigo=abc");
  EXPECT_EQ(deep->fragment(), "f");
  EXPECT_EQ(deep->origin(), "null");
}

TEST(UrlApi, FailingBaseFailsTheParse) {
  EXPECT_FALSE(url::parse("/a", std::string_view("not a url")).has_value());
  EXPECT_EQ(url::parse("/a", std::string_view("https://h/x/y"))->href(), "https://h/a");
}

struct SetterCase {
  std::string_view start;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
  std::string_view href;
};

TEST(UrlApi, RawSettersEncodeLikeTheParser) {
  const SetterCase cases[] = {
      {"https://h/p", "a b#c'\xC3\xA9", std::nullopt, "https://h/p?a%20b%23c%27%C3%A9"},
      {"sc://h/p", "a b#c'", std::nullopt, "sc://h/p?a%20b%23c'"},
      {"https://h/p?old#f", std::nullopt, "f", "https://h/p#f"},
      {"https://h/p?old#f", "", "f", "https://h/p?#f"},
      {"https://h/p?x", "new", "a b`<\t\n>#", "https://h/p?new#a%20b%60%3C%3E#"},
      {"https://h/p#f", "q", std::nullopt, "https://h/p?q"},
      {"mailto:someone", "subject=a b", "", "mailto:someone?subject=a%20b#"},
      {"https://h/p", "\xFF", std::nullopt, "https://h/p?%EF%BF%BD"},
  };
  for (const auto& c : cases) {
    auto u = url::parse(c.start);
    ASSERT_TRUE(u) << c.start;
    u->set_query(c.query);
    u->set_fragment(c.fragment);
    EXPECT_EQ(u->href(), c.href) << c.start;
    const auto reparsed = url::parse(u->href());
    ASSERT_TRUE(reparsed) << c.start;
    EXPECT_EQ(reparsed->query(), u->query()) << c.start;
    EXPECT_EQ(reparsed->fragment(), u->fragment()) << c.start;
    EXPECT_EQ(reparsed->pathname(), u->pathname()) << c.start;
  }
}

TEST(UrlApi, SearchAndHashSettersDropLeadingMarkAndClearOnEmpty) {
  auto u = url::parse("https://h/p?x#y");
  ASSERT_TRUE(u);
  u->set_search("?a=1");
  u->set_hash("#top");
  EXPECT_EQ(u->href(), "https://h/p?a=1#top");
  u->set_search("");
  EXPECT_EQ(u->href(), "https://h/p#top");
  u->set_hash("");
  EXPECT_EQ(u->href(), "https://h/p");
}

}  // namespace

// A default string_view has a null pointer; the parser must treat it as any empty input (the
// sanitizer build caught memchr being handed that pointer).
TEST(UrlApi, EmptyViewWithNullPointer) {
  EXPECT_FALSE(url::parse(std::string_view{}));
  auto base = url::parse("https://api.test/a/b?q#f");
  ASSERT_TRUE(base);
  auto same = url::parse(std::string_view{}, &*base);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->href(), "https://api.test/a/b?q");
  EXPECT_TRUE(url::parse_form_urlencoded(std::string_view{}).empty());
}
