#pragma once
// A check this machine cannot make: skipped, with the reason, except under CI (CI=true), whose
// machine is set up for every check, where it fails, so that no check silently stops running there.
#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

namespace webshell::testing {

inline bool under_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

}  // namespace webshell::testing

// Ends the test at once, as GTEST_SKIP() does.
#define SKIP_OR_FAIL_UNDER_CI(reason)                                      \
  do {                                                                     \
    if (webshell::testing::under_ci()) FAIL() << (reason) << ", under CI"; \
    GTEST_SKIP() << (reason);                                              \
  } while (false)
