#include "script_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using webshell::detail::DialogAnswer;
using webshell::detail::DialogAsker;
using webshell::detail::DialogKind;
using webshell::detail::DialogPlan;
using webshell::detail::ScriptDialogs;
using webshell::detail::shortened;

const webshell::PageRequestTexts kTexts{.says = "{site} diz",
                                        .embedded_says = "Uma página incorporada em {site} diz",
                                        .unknown_says = "Uma página diz",
                                        .ok = "OK",
                                        .cancel = "Cancelar",
                                        .stop_dialogs = "Parar",
                                        .leave_title = "Sair desta página?",
                                        .leave_message = "Suas alterações podem não ser salvas.",
                                        .leave = "Sair",
                                        .stay = "Ficar"};

const DialogAsker kPanel{"https://painel.exemplo.com.br", true};
const DialogAsker kAdvert{"https://anuncios.exemplo.net:8443", false};

struct Dialogs {
  ScriptDialogs dialogs{kTexts, "Zunivela Zodozu"};
  ScriptDialogs::Clock::time_point now{};
  Dialogs() { dialogs.page_loaded("https://painel.exemplo.com.br/zodozu/"); }

  // Asks, and answers `after` later; whether the plan offered to stop.
  std::optional<DialogPlan> ask(const DialogAsker& asker, std::chrono::milliseconds after = 500ms,
                                bool stop = false) {
    auto plan = dialogs.asked(DialogKind::kAlert, asker, "oi", "", now);
    now += after;
    if (plan) dialogs.answered(asker, stop, now);
    now += 10ms;
    return plan;
  }
};

}  // namespace

// Each dialog is headed by the site that asks, as the platform names it: a frame of another origin
// is named as itself, never as the page around it.
TEST(ScriptDialogs, NamesTheSiteThatAsks) {
  struct Case {
    DialogAsker asker;
    std::string title;
  };
  const std::vector<Case> cases = {
      {kPanel, "painel.exemplo.com.br diz"},
      {{"https://painel.exemplo.com.br", false}, "painel.exemplo.com.br diz"},  // a frame of its own
      {kAdvert, "Uma página incorporada em anuncios.exemplo.net:8443 diz"},
      {{"https://anuncios.exemplo.net", true}, "anuncios.exemplo.net diz"},  // after it took the window
      {{"app://localhost", true}, "Zunivela Zodozu diz"},                    // the shell's own page
      {{"null", false}, "Uma página diz"},                                   // a sandboxed or data: frame
      {{"", true}, "Uma página diz"},                                        // the platform does not say
  };
  for (const auto& c : cases) {
    ScriptDialogs dialogs(kTexts, "Zunivela Zodozu");
    dialogs.page_loaded("https://painel.exemplo.com.br/zodozu/");
    auto plan = dialogs.asked(DialogKind::kAlert, c.asker, "oi", "", {});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->title, c.title) << c.asker.origin;
  }
}

TEST(ScriptDialogs, EachKindHasItsButtonsAndField) {
  ScriptDialogs dialogs(kTexts, "Zunivela Zodozu");
  dialogs.page_loaded("https://painel.exemplo.com.br/zodozu/");
  struct Case {
    DialogKind kind;
    DialogPlan plan;
  } cases[] = {
      {DialogKind::kAlert,
       {.kind = DialogKind::kAlert,
        .title = "painel.exemplo.com.br diz",
        .message = "Pedido 12?",
        .accept = "OK"}},
      {DialogKind::kConfirm,
       {.kind = DialogKind::kConfirm,
        .title = "painel.exemplo.com.br diz",
        .message = "Pedido 12?",
        .accept = "OK",
        .cancel = "Cancelar"}},
      {DialogKind::kPrompt,
       {.kind = DialogKind::kPrompt,
        .title = "painel.exemplo.com.br diz",
        .message = "Pedido 12?",
        .accept = "OK",
        .cancel = "Cancelar",
        .input = true,
        .text = "12"}},
      // The page's own words are not shown when it is left, as in browsers.
      {DialogKind::kLeave,
       {.kind = DialogKind::kLeave,
        .title = "Sair desta página?",
        .message = "Suas alterações podem não ser salvas.",
        .accept = "Sair",
        .cancel = "Ficar"}},
  };
  auto now = ScriptDialogs::Clock::time_point{};
  for (const auto& c : cases) {
    now += 1min;  // apart: nothing in quick succession
    auto plan = dialogs.asked(c.kind, kPanel, "Pedido 12?", "12", now);
    ASSERT_TRUE(plan);
    EXPECT_EQ(*plan, c.plan) << static_cast<int>(c.kind);
    dialogs.answered(kPanel, false, now);
  }
}

// What a page gets for a dialog it is not shown: dismissed, and a page being left is let go.
TEST(ScriptDialogs, UnansweredDialogsAreDismissed) {
  EXPECT_EQ(ScriptDialogs::unanswered(DialogKind::kAlert), DialogAnswer{});
  EXPECT_EQ(ScriptDialogs::unanswered(DialogKind::kConfirm), DialogAnswer{.accepted = false});
  EXPECT_EQ(ScriptDialogs::unanswered(DialogKind::kPrompt), DialogAnswer{.accepted = false});
  EXPECT_EQ(ScriptDialogs::unanswered(DialogKind::kLeave), DialogAnswer{.accepted = true});
}

// The third dialog in quick succession from one site offers to stop that site's dialogs; once
// stopped, they are answered at once, other sites' still show, and the next page starts afresh.
TEST(ScriptDialogs, ALoopOfDialogsCanBeStoppedUntilTheNextPage) {
  Dialogs d;
  EXPECT_TRUE(d.ask(kAdvert)->stop.empty());
  EXPECT_TRUE(d.ask(kAdvert)->stop.empty());
  auto third = d.ask(kAdvert, 500ms, /*stop=*/true);
  EXPECT_EQ(third->stop, "Parar");
  EXPECT_FALSE(d.ask(kAdvert)) << "stopped";
  EXPECT_FALSE(d.ask(kAdvert));
  auto panel = d.ask(kPanel);
  ASSERT_TRUE(panel) << "another site's dialogs still show";
  EXPECT_TRUE(panel->stop.empty());

  d.dialogs.page_loaded("https://painel.exemplo.com.br/zodozu/pedidos");
  auto again = d.ask(kAdvert);
  ASSERT_TRUE(again) << "the next page may ask again";
  EXPECT_TRUE(again->stop.empty());
}

TEST(ScriptDialogs, OnlyQuickSuccessionLeadsToTheOffer) {
  struct Case {
    std::vector<std::chrono::milliseconds> answers_after;  // how long the user takes over each
    std::vector<std::chrono::milliseconds> gaps;           // before the next one comes
    bool offered_last;
  } cases[] = {
      {{500ms, 500ms, 500ms}, {0ms, 0ms}, true},
      {{500ms, 500ms, 500ms}, {3s, 3s}, true},        // at the edge of quick succession
      {{500ms, 500ms, 500ms}, {0ms, 3001ms}, false},  // the streak broke before the last
      {{500ms, 500ms, 500ms}, {3001ms, 0ms}, false},
      {{30s, 30s, 30s}, {0ms, 0ms}, true},  // the user's reading time does not count
      {{500ms, 500ms}, {0ms}, false},       // only two
  };
  for (const auto& c : cases) {
    Dialogs d;
    std::optional<DialogPlan> last;
    for (std::size_t i = 0; i < c.answers_after.size(); ++i) {
      last = d.ask(kAdvert, c.answers_after[i]);
      if (i < c.gaps.size()) d.now += c.gaps[i] - 10ms;
    }
    EXPECT_EQ(!last->stop.empty(), c.offered_last);
  }
}

// Only the user's tick where it was offered stops dialogs; an unticked offer changes nothing.
TEST(ScriptDialogs, OnlyTheUsersTickStops) {
  Dialogs d;
  d.ask(kAdvert, 500ms, /*stop=*/true);  // not offered yet: ignored
  d.ask(kAdvert, 500ms, /*stop=*/true);
  EXPECT_TRUE(d.ask(kAdvert));
  EXPECT_TRUE(d.ask(kAdvert)) << "offered, not ticked";
  d.ask(kAdvert, 500ms, /*stop=*/true);
  EXPECT_FALSE(d.ask(kAdvert));
}

// Another site's dialogs keep their own count, and a dialog never answered counts as still open.
TEST(ScriptDialogs, EachSiteCountsOnItsOwn) {
  Dialogs d;
  d.ask(kAdvert);
  d.ask(kPanel);
  d.ask(kAdvert);
  d.ask(kPanel);
  EXPECT_FALSE(d.ask(kAdvert)->stop.empty());
  EXPECT_FALSE(d.ask(kPanel)->stop.empty());
  const DialogAsker unnamed{};
  EXPECT_TRUE(d.ask(unnamed)->stop.empty());
}

TEST(ScriptDialogs, LongMessagesAreShortenedAtACharacter) {
  EXPECT_EQ(shortened("pedido", 10), "pedido");
  EXPECT_EQ(shortened("pedido", 6), "pedido");
  EXPECT_EQ(shortened("pedido", 3), "ped…");
  EXPECT_EQ(shortened("não", 2), "n…") << "not inside the two bytes of ã";
  EXPECT_EQ(shortened("ação", 2), "a…");
  EXPECT_EQ(shortened("ação", 3), "aç…");
  EXPECT_EQ(shortened("🛵🛵", 5), "🛵…");
  Dialogs d;
  auto plan =
      d.dialogs.asked(DialogKind::kPrompt, kPanel, std::string(10000, 'x'), std::string(10000, 'y'), {});
  EXPECT_EQ(plan->message.size(), ScriptDialogs::kMessageLimit + std::string("…").size());
  EXPECT_EQ(plan->text.size(), ScriptDialogs::kMessageLimit + std::string("…").size());
}
