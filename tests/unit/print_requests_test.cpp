#include "print_requests.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using webshell::detail::PrintRequests;

TEST(PrintRequests, OnlyTheUsersRecentGestureOpensThePrintWindowOnce) {
  PrintRequests::Clock::time_point start{};
  PrintRequests requests;
  EXPECT_FALSE(requests.may_print(start + 10s)) << "a page printing by itself";

  requests.user_acted(start + 20s);
  EXPECT_TRUE(requests.may_print(start + 20s + 300ms));
  EXPECT_FALSE(requests.may_print(start + 20s + 400ms)) << "one gesture, one print window";

  requests.user_acted(start + 30s);
  EXPECT_TRUE(requests.may_print(start + 31s)) << "a timer within the gesture's second";
  requests.user_acted(start + 40s);
  EXPECT_FALSE(requests.may_print(start + 41s + 1ms)) << "long after the click";
  requests.user_acted(start + 50s);
  EXPECT_FALSE(requests.may_print(start + 49s)) << "before it";
}
