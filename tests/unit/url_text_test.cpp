#include "url_text.h"

#include <gtest/gtest.h>

namespace {

using webshell::detail::strict_url_text;

TEST(UrlText, EscapesWhatStrictParsersRefuseAndKeepsTheRest) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://p.test/zodozu/?a=1&b=2#top", "https://p.test/zodozu/?a=1&b=2#top"},
      {"https://p.test/a|b^c{d}e", "https://p.test/a%7Cb%5Ec%7Bd%7De"},
      {"https://p.test/?q=a b\"c<d>", "https://p.test/?q=a%20b%22c%3Cd%3E"},
      {"https://p.test/%20ja-escapado", "https://p.test/%20ja-escapado"},
      {"http://[::1]:8080/x", "http://[::1]:8080/x"},
      {"https://p.test/entregação", "https://p.test/entrega%C3%A7%C3%A3o"},
      {"mailto:a@b.test?subject=Ol\xC3\xA1", "mailto:a@b.test?subject=Ol%C3%A1"},
      {"https://p.test/a\\b`c", "https://p.test/a%5Cb%60c"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(strict_url_text(text), escaped) << text;
}

}  // namespace
