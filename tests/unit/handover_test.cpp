#include <webshell/deep_link_intake.h>
#include <webshell/handover.h>

#include <cerrno>

#include <gtest/gtest.h>

using namespace webshell::handover;
using namespace std::string_literals;

TEST(Handover, SocketPathFromIdentifier) {
  EXPECT_EQ(socket_path("com.zunivela.zodozu"), "/tmp/com_zunivela_zodozu_si.sock");
  EXPECT_EQ(socket_path("com.zuni-vela.a-b.c"), "/tmp/com_zuni_vela_a_b_c_si.sock");
  EXPECT_EQ(socket_path(""), "/tmp/_si.sock");
  // Without a runtime folder, the user's own folder in /tmp holds it.
  EXPECT_EQ(user_folder_in_tmp("com.zuni-vela.a", 1000), "/tmp/com_zuni_vela_a-1000");
  EXPECT_EQ(socket_path("com.zunivela.zodozu", user_folder_in_tmp("com.zunivela.zodozu", 0)),
            "/tmp/com_zunivela_zodozu-0/com_zunivela_zodozu_si.sock");
}

TEST(Handover, SocketPathInTheRuntimeFolder) {
  const std::string id = "com.zunivela.zodozu";
  const std::string fallback = "/tmp/com_zunivela_zodozu_si.sock";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/run/user/1000", "/run/user/1000/com_zunivela_zodozu_si.sock"},
      {"/run/user/1000//", "/run/user/1000/com_zunivela_zodozu_si.sock"},
      {"/", "/com_zunivela_zodozu_si.sock"},
      {"", fallback},
      {"run/user/1000", fallback},  // relative: not a place to rely on
      {"/" + std::string(74, 'r'), "/" + std::string(74, 'r') + "/com_zunivela_zodozu_si.sock"},  // 103 bytes
      {"/" + std::string(75, 'r'), fallback},  // no longer fits every system's socket address
  };
  for (const auto& [folder, path] : cases) EXPECT_EQ(socket_path(id, folder), path) << folder;
}

TEST(Handover, EncodeJoinsDirectoryAndArguments) {
  EXPECT_EQ(encode({"/home/ana", {"/usr/bin/app", "--x", ""}}), "/home/ana\0\0/usr/bin/app\0--x\0"s);
  EXPECT_EQ(encode({"", {"app"}}), "\0\0app"s);
  // A directory that is not UTF-8 is sent empty; an argument that is not UTF-8 is repaired.
  EXPECT_EQ(encode({"/tmp/\xff", {"a\xffz"}}), "\0\0a\xEF\xBF\xBDz"s);
}

const std::string kMarker(kActivationTokenMarker);

struct DecodeCase {
  std::string message;
  bool valid;
  std::string directory;
  std::vector<std::string> arguments;
  std::string token = "";
};

TEST(Handover, DecodeTable) {
  const DecodeCase cases[] = {
      {"/home/ana\0\0/usr/bin/app\0--x"s, true, "/home/ana", {"/usr/bin/app", "--x"}},
      {"no zero pair"s, true, "", {""}},
      {"a\0b"s, true, "", {""}},  // one zero byte is not the separator
      {""s, true, "", {""}},
      {"/d\0\0"s, true, "/d", {""}},  // empty argument text: one empty argument
      {"/d\0\0a\0\0b"s, true, "/d", {"a", "", "b"}},
      {"/d\0\0\0x"s, true, "/d", {"", "x"}},
      {"/d\0\0caf\xC3\xA9"s, true, "/d", {"caf\xC3\xA9"}},
      {"/d\0\0\xff"s, false, "", {}},
      {"\xC0\xAF\0\0x"s, false, "", {}},  // overlong encoding
      {"\xED\xA0\x80"s, false, "", {}},   // surrogate
      // The activation token: a last item with the marker and a token, after at least one argument.
      {"/d\0\0/app\0"s + kMarker + "t:1_TIME9", true, "/d", {"/app"}, "t:1_TIME9"},
      {"/d\0\0/app\0z\0"s + kMarker, true, "/d", {"/app", "z", kMarker}},
      {"/d\0\0"s + kMarker + "t", true, "/d", {kMarker + "t"}},
      {"/d\0\0/app\0"s + kMarker + "t\0z"s, true, "/d", {"/app", kMarker + "t", "z"}},
      {"/d\0\0/app\0activation-token=t"s, true, "/d", {"/app", "activation-token=t"}},
  };
  for (const auto& c : cases) {
    auto launch = decode(c.message);
    ASSERT_EQ(launch.has_value(), c.valid) << testing::PrintToString(c.message);
    if (!launch) continue;
    EXPECT_EQ(launch->working_directory, c.directory);
    EXPECT_EQ(launch->arguments, c.arguments);
    EXPECT_EQ(launch->activation_token, c.token);
  }
}

TEST(Handover, RoundTrip) {
  for (const std::string token : {"", "7f3a-\xC3\xA9_TIME123"}) {
    Launch launch{"/srv/é", {"/opt/app", "zunivela-painel://x?codigo=1", ""}, token};
    auto back = decode(encode(launch));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->working_directory, launch.working_directory);
    EXPECT_EQ(back->arguments, launch.arguments);
    EXPECT_EQ(back->activation_token, token);
  }
}

// Found by fuzzing: a bare marker last, after an argument that looks like a token item.
TEST(Handover, ADecodedLaunchSurvivesARoundTrip) {
  auto launch = decode("/d\0\0/app\0"s + kMarker + "x\0"s + kMarker);
  ASSERT_TRUE(launch);
  auto again = decode(encode(*launch));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->arguments, launch->arguments);
  EXPECT_EQ(again->activation_token, launch->activation_token);
}

// A peer that predates the token splits the arguments as before: it gets the token item as one
// more argument, which is no link of ours, and the launch's link reaches it unchanged.
TEST(Handover, AnOlderPeerReadsAMessageWithAToken) {
  std::string message = encode({"/d", {"/opt/app", "zunivela-painel://x?codigo=1"}, "tok"});
  auto arguments_text = message.substr(message.find("\0\0"s) + 2);
  std::vector<std::string> older_arguments;
  for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
    end = arguments_text.find('\0', start);
    older_arguments.push_back(arguments_text.substr(start, end - start));
  }
  EXPECT_EQ(older_arguments.size(), 3u);
  EXPECT_EQ(webshell::deep_link_delivery(older_arguments, {"zunivela-painel"}),
            R"(["zunivela-painel://x?codigo=1"])");
}

TEST(Handover, ConnectErrorDecision) {
  EXPECT_EQ(classify_connect(0), ConnectOutcome::kHandOver);
  EXPECT_EQ(classify_connect(ENOENT), ConnectOutcome::kBecomeFirst);
  EXPECT_EQ(classify_connect(ECONNREFUSED), ConnectOutcome::kBecomeFirst);
  for (int other : {EACCES, EPERM, ENOTDIR, ENAMETOOLONG, EPROTOTYPE})
    EXPECT_EQ(classify_connect(other), ConnectOutcome::kIndependent) << other;
}
