#include "file_picker.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using webshell::detail::FilePickers;
using webshell::detail::FileRequest;
using webshell::detail::PickerPlan;

const webshell::PageRequestTexts kTexts{.choose_file = "Escolher arquivo",
                                        .choose_files = "Escolher arquivos",
                                        .choose_folder = "Escolher pasta",
                                        .choose = "Escolher",
                                        .accepted_files = "Arquivos aceitos",
                                        .all_files = "Todos"};

}  // namespace

TEST(FilePickers, OnlyTheUsersRecentActionOpensOnePickerAtATime) {
  FilePickers::Clock::time_point start{};
  FilePickers pickers(kTexts);
  EXPECT_FALSE(pickers.asked({}, start + 10s)) << "a page opening it by itself";

  pickers.user_acted(start + 20s);
  EXPECT_TRUE(pickers.asked({}, start + 20s + 300ms));
  pickers.user_acted(start + 21s);
  EXPECT_FALSE(pickers.asked({}, start + 21s)) << "one at a time";
  pickers.closed();
  EXPECT_FALSE(pickers.asked({}, start + 21s + 100ms)) << "one action, one picker";

  pickers.user_acted(start + 30s);
  EXPECT_TRUE(pickers.asked({}, start + 31s)) << "within the gesture's second";
  pickers.closed();
  pickers.user_acted(start + 40s);
  EXPECT_FALSE(pickers.asked({}, start + 41s + 1ms)) << "long after the click";
  pickers.user_acted(start + 50s);
  EXPECT_FALSE(pickers.asked({}, start + 49s)) << "before it";
}

TEST(FilePickers, ThePickerTakesWhatTheFieldAsksFor) {
  struct Case {
    FileRequest request;
    PickerPlan plan;
  } cases[] = {
      {{}, {.title = "Escolher arquivo", .accept = "Escolher"}},
      {{.multiple = true}, {.title = "Escolher arquivos", .accept = "Escolher", .multiple = true}},
      {{.limited = true},
       {.title = "Escolher arquivo",
        .accept = "Escolher",
        .page_filter = "Arquivos aceitos",
        .all_files = "Todos"}},
      {{.directories = true}, {.title = "Escolher pasta", .accept = "Escolher", .directories = true}},
      {{.multiple = true, .directories = true, .limited = true},
       {.title = "Escolher pasta", .accept = "Escolher", .multiple = true, .directories = true}},
  };
  for (const auto& c : cases) {
    FilePickers pickers(kTexts);
    pickers.user_acted({});
    auto plan = pickers.asked(c.request, {});
    ASSERT_TRUE(plan);
    EXPECT_EQ(*plan, c.plan) << c.plan.title;
  }
}
