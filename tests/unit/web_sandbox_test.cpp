/*
 * Covers when WebKit is expected to run bubblewrap, how the end of a trial run is put into words,
 * and how that trial run behaves with a real child process. The first two tests are tables fed
 * straight to the functions under test. The others write a shell script into a folder of their
 * own, pass its path to run_sandbox_probe with a time limit, and read back the kind, code and
 * output. The folder lasts for one test, so no script carries over to the next.
 */
#include "web_sandbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using webshell::detail::bubblewrap_runs;
using webshell::detail::ProbeOutcome;
using webshell::detail::run_sandbox_probe;
using webshell::detail::sandbox_failure;
using webshell::detail::SandboxSetting;
using namespace std::chrono_literals;

TEST(WebSandbox, BubblewrapRunsUnlessWebKitGoesWithoutIt) {
  // Each row sets at most one field, so a wrong answer points at that one condition; the empty row
  // is the ordinary machine.
  struct Case {
    SandboxSetting setting;
    bool runs;
  } cases[] = {
      {{}, true},
      {{.disabled = "1"}, false},
      {{.disabled = "yes"}, false},
      {{.disabled = "0"}, true},  // WebKit reads "0" as "keep it on"
      {{.in_flatpak = true}, false},
      {{.in_snap = true}, false},
      {{.in_container = true}, false},  // WebKit tries it there itself and goes without
  };
  // A failing in_container row is labelled "(unset)falsefalsetrue".
  for (const auto& c : cases)
    EXPECT_EQ(bubblewrap_runs(c.setting), c.runs)
        << c.setting.disabled.value_or("(unset)") << c.setting.in_flatpak << c.setting.in_snap
        << c.setting.in_container;
}

TEST(WebSandbox, EveryEndOfTheProbeInWords) {
  using Kind = ProbeOutcome::Kind;
  struct Case {
    // The code's meaning follows the kind: exit status for kExited, signal number for kSignalled,
    // errno for kNotStarted.
    ProbeOutcome outcome;
    // No value means the sandbox works. Output is quoted without its final newline.
    std::optional<std::string> failure;
  } cases[] = {
      {{Kind::kExited, 0, ""}, std::nullopt},
      {{Kind::kExited, 1, "bwrap: setting up uid map: Permission denied\n"},
       "the web view's sandbox cannot start here (bwrap: setting up uid map: Permission denied): bubblewrap "
       "needs "
       "unprivileged user namespaces, which this system refuses"},
      {{Kind::kExited, 1,
        "bwrap: No permissions to creating new namespace, likely because the kernel does not allow "
        "non-privileged user namespaces.\n"},
       "the web view's sandbox cannot start here (bwrap: No permissions to creating new namespace, likely "
       "because the "
       "kernel does not allow non-privileged user namespaces.): bubblewrap needs unprivileged user "
       "namespaces, which "
       "this system refuses"},
      // A root that is not a mount point (a chroot): nothing to do with namespaces.
      {{Kind::kExited, 1, "bwrap: Failed to make / slave: Invalid argument\n"},
       "the web view's sandbox cannot start here (bwrap: Failed to make / slave: Invalid argument)"},
      {{Kind::kExited, 3, ""},
       "the web view's sandbox cannot start here (/usr/bin/bwrap ended with status 3)"},
      {{Kind::kSignalled, 11, ""},
       "the web view's sandbox cannot start here (/usr/bin/bwrap was ended by signal 11)"},
      {{Kind::kTimedOut, 0, ""}, "the web view's sandbox cannot start here (/usr/bin/bwrap did not finish)"},
      {{Kind::kNotStarted, ENOENT, ""},
       "the web view's sandbox cannot start: /usr/bin/bwrap cannot run (No such file or directory); it comes "
       "with "
       "bubblewrap"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sandbox_failure(c.outcome, "/usr/bin/bwrap"), c.failure) << c.outcome.output;
}

// Stand-ins for bwrap, as shell scripts in a folder of the test's own.
class SandboxProbe : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps simultaneous runs apart, the test name keeps tests of one process
    // apart.
    folder_ = std::filesystem::temp_directory_path() /
              ("webshell-sandbox-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string script(const std::string& body) {
    auto path = folder_ / "bwrap";
    // The temporary stream closes at the end of this statement, so the script is complete, and no
    // longer open for writing, before anything runs it.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }
  std::filesystem::path folder_;
};

TEST_F(SandboxProbe, AsksWhatWebKitAsksAndReadsTheAnswer) {
  auto arguments = folder_ / "arguments";
  // echo joins the arguments with single spaces, so the comparison below checks their order and
  // spelling but not where one ends and the next begins.
  auto bwrap = script("echo \"$@\" > " + arguments.string() + "; exit 0");
  auto outcome = run_sandbox_probe(bwrap, 5s);
  EXPECT_EQ(outcome.kind, ProbeOutcome::Kind::kExited);
  EXPECT_EQ(outcome.code, 0);
  std::string asked;
  std::getline(std::ifstream(arguments), asked);
  EXPECT_EQ(
      asked,
      "--ro-bind / / --proc /proc --dev /dev --unshare-pid --unshare-uts --unshare-ipc --unshare-net true");
}

TEST_F(SandboxProbe, ARefusalComesWithBubblewrapsOwnWords) {
  auto outcome =
      run_sandbox_probe(script("echo 'bwrap: setting up uid map: Permission denied' >&2; exit 1"), 5s);
  EXPECT_EQ(outcome.kind, ProbeOutcome::Kind::kExited);
  EXPECT_EQ(outcome.code, 1);
  // The newline stays in the outcome; only the worded failure drops it.
  EXPECT_EQ(outcome.output, "bwrap: setting up uid map: Permission denied\n");
}

TEST_F(SandboxProbe, AProbeThatHangsIsGivenUpOnTime) {
  auto started = std::chrono::steady_clock::now();
  // exec turns the shell into sleep, so the process the probe started is the one that hangs, not a
  // parent whose child could outlive it.
  auto outcome = run_sandbox_probe(script("exec sleep 30"), 200ms);
  EXPECT_EQ(outcome.kind, ProbeOutcome::Kind::kTimedOut);
  // Far above the 200 ms limit to allow for a slow machine, yet well below the 30 s that waiting
  // for sleep would take.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(SandboxProbe, ACrashAndAMissingProgram) {
  // $$ is the shell's own process id, so the script itself dies by the signal instead of exiting
  // with a status.
  EXPECT_EQ(run_sandbox_probe(script("kill -SEGV $$"), 5s).kind, ProbeOutcome::Kind::kSignalled);
  auto missing = run_sandbox_probe((folder_ / "nowhere").string(), 5s);
  EXPECT_EQ(missing.kind, ProbeOutcome::Kind::kNotStarted);
  EXPECT_EQ(missing.code, ENOENT);
}

}  // namespace
