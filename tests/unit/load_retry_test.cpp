/*
 * Checks how LoadRetry spaces out retries of a failed page load, which address it keeps for the
 * next try, and which addresses it considers worth trying again.
 */
#include <gtest/gtest.h>

#include "load_retry.h"

using webshell::detail::LoadRetry;

TEST(LoadRetry, DelaysGrowToAMinuteAndStartOverAfterASuccess) {
  LoadRetry retry;
  EXPECT_FALSE(retry.pending());
  std::vector<long> delays;
  // The delay doubles from 2 to 32; the sixth failure would give 64 and is held at 60, as are
  // later ones.
  for (int i = 0; i < 9; ++i) delays.push_back(retry.failed("https://p.test/zodozu/").count());
  EXPECT_EQ(delays, (std::vector<long>{2, 4, 8, 16, 32, 60, 60, 60, 60}));
  EXPECT_EQ(retry.pending(), "https://p.test/zodozu/");

  // Success clears the pending address and the delay, so the next failure waits 2 again.
  retry.succeeded();
  EXPECT_FALSE(retry.pending());
  EXPECT_EQ(retry.failed("https://p.test/other").count(), 2);
  EXPECT_EQ(retry.pending(), "https://p.test/other");  // the latest failure is the one retried
}

TEST(LoadRetry, OnlyRemotePagesAreRetried) {
  const std::pair<const char*, bool> cases[] = {
      {"https://api.zunivela.com.br/zodozu/", true},
      {"http://127.0.0.1:47310/zodozu/", true},
      {"app://localhost/index.html", false},
      {"file:///etc/passwd", false},
      {"about:blank", false},
      {"zunivela-painel://auth?codigo=1", false},
  };
  for (const auto& [uri, retried] : cases) EXPECT_EQ(LoadRetry::worth_retrying(uri), retried) << uri;
}
