// ozkaldra-password set at its hidden prompt on a real terminal (a pseudo-terminal): echo is
// off while it waits and back on however it ends, Ctrl-C and other ending signals included.
// Runs inside with-keyring.sh, so that a password typed in full can be stored.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr char kPrompt[] = "Password for resources.rc: ";

bool EchoOn(int terminal) {
  termios settings{};
  EXPECT_EQ(0, ::tcgetattr(terminal, &settings));
  return (settings.c_lflag & ECHO) != 0;
}

// What the command wrote to the terminal so far, waiting up to `timeout` for `until` to show.
bool ReadUntil(int master, std::string& seen, const std::string& until,
               std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (seen.find(until) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
      continue;
    }
    char buffer[512];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) {
      return false;
    }
    seen.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

struct WayOut {
  const char* what;
  std::string typed;  // sent to the terminal, or
  int sent = 0;       // a signal sent to the command
  int endedBy = 0;    // the signal that ends it, or
  int status = 0;     // its exit status
  const char* message = "";
};

TEST(PasswordPrompt, PutsEchoBackOnEveryWayOut) {
  const WayOut ways[] = {
      {.what = "Ctrl-C", .typed = "\x03", .endedBy = SIGINT},
      {.what = "Ctrl-\\", .typed = "\x1c", .endedBy = SIGQUIT},
      {.what = "kill", .sent = SIGTERM, .endedBy = SIGTERM},
      {.what = "hang-up", .sent = SIGHUP, .endedBy = SIGHUP},
      {.what = "Ctrl-C after some typing", .typed = "secr\x03", .endedBy = SIGINT},
      {.what = "end of input", .typed = "\x04", .status = 1, .message = "no password"},
      {.what = "an empty line", .typed = "\r", .status = 1, .message = "clear"},
      {.what = "a line too long",
       .typed = "abcdefghijklmnopqrstuvwxyz\r",
       .status = 1,
       .message = "20 characters"},
      {.what = "a password", .typed = "typed-pw\r", .status = 0, .message = "kept"},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.what);
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(0, ::openpty(&master, &terminal, nullptr, nullptr, nullptr));
    ASSERT_TRUE(EchoOn(terminal));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Its own session with the terminal as its controlling one, so that Ctrl-C reaches it;
      // no core file for Ctrl-\.
      ::setsid();
      ::ioctl(terminal, TIOCSCTTY, 0);
      ::dup2(terminal, STDIN_FILENO);
      ::dup2(terminal, STDOUT_FILENO);
      ::dup2(terminal, STDERR_FILENO);
      ::close(master);
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::execl(OZK_PASSWORD_COMMAND, OZK_PASSWORD_COMMAND, "set", nullptr);
      ::_exit(127);
    }
    std::string seen;
    EXPECT_TRUE(ReadUntil(master, seen, kPrompt, std::chrono::seconds(20))) << seen;
    // The prompt comes just before echo goes off.
    for (int i = 0; i < 500 && EchoOn(terminal); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(EchoOn(terminal)) << "echo is on at the prompt";
    if (way.sent != 0) {
      ::kill(child, way.sent);
    } else {
      ASSERT_EQ(static_cast<ssize_t>(way.typed.size()),
                ::write(master, way.typed.data(), way.typed.size()));
    }
    if (*way.message != '\0') {
      EXPECT_TRUE(ReadUntil(master, seen, way.message, std::chrono::seconds(20))) << seen;
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    if (way.endedBy != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == way.endedBy) << "status " << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == way.status) << "status " << status;
    }
    EXPECT_TRUE(EchoOn(terminal)) << "echo stays off";
    EXPECT_EQ(std::string::npos, seen.find("typed-pw")) << "the password was shown";
    ::close(master);
    ::close(terminal);
  }
}

}  // namespace
