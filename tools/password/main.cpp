// ozkaldra-password set|clear: enters or removes the resource database's password in the
// system's credential store. The password is read from the terminal without echo, or as one
// line of standard input when that is not a terminal; it is never printed. A line that cannot
// be a Jet database password (empty, over 20 characters, a NUL, not UTF-8) is refused.

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "PasswordLine.h"
#include "SignalCleanup.h"
#include "platform/CredentialStore.h"
#include "platform/Error.h"
#include "resources/StoredPasswordSetting.h"

namespace {

constexpr int kUsageError = 2;

int Usage() {
  std::cerr << "usage: ozkaldra-password set|clear\n"
               "  set    reads the password of resources.rc and keeps it in the system's\n"
               "         credential store (from the terminal without echo, or one line of\n"
               "         standard input)\n"
               "  clear  removes it from the credential store\n";
  return kUsageError;
}

// The terminal's settings from before the hidden prompt, for a signal handler to put back.
termios savedTerminal{};
volatile sig_atomic_t terminalHidden = 0;

void RestoreTerminal() {
  if (terminalHidden != 0) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
  }
}

// Reads from the terminal with echo turned off, and turns it back on on every way out: a
// return, a refused line, and a signal that ends the command (Ctrl-C among them).
std::optional<std::string> ReadHidden() {
  if (::tcgetattr(STDIN_FILENO, &savedTerminal) != 0) {
    return std::nullopt;
  }
  const toolcommon::SignalCleanup cleanup(RestoreTerminal);
  termios hidden = savedTerminal;
  hidden.c_lflag &= static_cast<tcflag_t>(~ECHO);
  hidden.c_lflag |= ECHONL;
  std::cerr << "Password for resources.rc: " << std::flush;
  {
    const toolcommon::EndingSignalsHeld held;
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden) != 0) {
      return std::nullopt;
    }
    terminalHidden = 1;
  }
  struct Restore {
    ~Restore() {
      RestoreTerminal();
      terminalHidden = 0;
    }
  } restore;
  return passwordline::ReadPasswordLine(std::cin);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    return Usage();
  }
  const std::string_view command = argv[1];
  if (command != "set" && command != "clear") {
    return Usage();
  }

  QCoreApplication application(argc, argv);
  const auto store = platform::MakeKeychainCredentialStore();
  try {
    if (command == "clear") {
      store->Remove(resources::kPasswordService, resources::kPasswordKey);
      std::cerr << "The password of resources.rc is removed from the credential store.\n";
      return 0;
    }
    std::optional<std::string> password =
        ::isatty(STDIN_FILENO) ? ReadHidden() : passwordline::ReadPasswordLine(std::cin);
    if (!password) {
      std::cerr << "ozkaldra-password: no password was read\n";
      return 1;
    }
    if (password->empty()) {
      std::cerr << "ozkaldra-password: the password is empty; to remove the password, run "
                   "`ozkaldra-password clear`\n";
      return 1;
    }
    store->Write(resources::kPasswordService, resources::kPasswordKey, *password);
    password->assign(password->size(), '\0');
    std::cerr << "The password of resources.rc is kept in the credential store.\n";
    return 0;
  } catch (const platform::RuntimeError& error) {
    std::cerr << "ozkaldra-password: " << error.Description() << '\n';
    return 1;
  } catch (const passwordline::PasswordLineError& error) {
    std::cerr << "ozkaldra-password: " << error.what() << '\n';
    return 1;
  }
}
