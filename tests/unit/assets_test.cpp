#include <webshell/assets.h>

#include <gtest/gtest.h>

#include <vector>

#include "packed.h"

TEST(Assets, DecompressesByExactPath) {
  const std::string page = "<!doctype html><p>olá</p>";
  const auto bytes = packed(page);
  const webshell::Asset table[] = {{"/index.html", "text/html", bytes, page.size()},
                                   {"/broken", "text/html", std::span(bytes).first(4), page.size()}};
  webshell::Assets assets(table);

  auto body = assets.load("/index.html");
  ASSERT_TRUE(body);
  EXPECT_EQ(body->bytes, page);
  EXPECT_EQ(body->mime_type, "text/html");
  for (auto missing : {"/", "/index.htm", "index.html", "/INDEX.HTML", "/broken"})
    EXPECT_FALSE(assets.load(missing)) << missing;
}
