// ozkaldra-password set|clear: enters or removes the resource database's password in the
// system's credential store. The password is read from the terminal without echo, or as one
// line of standard input when that is not a terminal; it is never printed.

#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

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

// One line from standard input, without its line end. False when nothing could be read.
bool ReadLine(std::string& line) {
  if (!std::getline(std::cin, line)) {
    return false;
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return true;
}

// Reads from the terminal with echo turned off, and turns it back on whatever happens.
bool ReadHidden(std::string& line) {
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
    return false;
  }
  termios hidden = saved;
  hidden.c_lflag &= static_cast<tcflag_t>(~ECHO);
  hidden.c_lflag |= ECHONL;
  std::cerr << "Password for resources.rc: " << std::flush;
  if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden) != 0) {
    return false;
  }
  const bool read = ReadLine(line);
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return read;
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
    std::string password;
    const bool read = ::isatty(STDIN_FILENO) ? ReadHidden(password) : ReadLine(password);
    if (!read) {
      std::cerr << "ozkaldra-password: no password was read\n";
      return 1;
    }
    store->Write(resources::kPasswordService, resources::kPasswordKey, password);
    password.assign(password.size(), '\0');
    std::cerr << "The password of resources.rc is kept in the credential store.\n";
    return 0;
  } catch (const platform::RuntimeError& error) {
    std::cerr << "ozkaldra-password: " << error.Description() << '\n';
    return 1;
  }
}
