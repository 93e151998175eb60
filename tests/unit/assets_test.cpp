#include <webshell/assets.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <vector>

TEST(Assets, DecompressesByExactPath) {
  const std::string page = "<!doctype html><p>olá</p>";
  std::vector<unsigned char> packed(compressBound(page.size()));
  uLongf size = packed.size();
  ASSERT_EQ(compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(page.data()), page.size(), 9),
            Z_OK);
  packed.resize(size);
  const webshell::Asset table[] = {{"/index.html", "text/html", packed, page.size()},
                                   {"/broken", "text/html", std::span(packed).first(4), page.size()}};
  webshell::Assets assets(table);

  auto body = assets.load("/index.html");
  ASSERT_TRUE(body);
  EXPECT_EQ(body->bytes, page);
  EXPECT_EQ(body->mime_type, "text/html");
  for (auto missing : {"/", "/index.htm", "index.html", "/INDEX.HTML", "/broken"})
    EXPECT_FALSE(assets.load(missing)) << missing;
}
