#include "SignalCleanup.h"

namespace toolcommon {
namespace {

void (*volatile pendingCleanup)() = nullptr;

extern "C" void RunCleanupAndEnd(int signal) {
  if (void (*cleanup)() = pendingCleanup) {
    cleanup();
  }
  // Installed with SA_RESETHAND: the signal raised again takes its default action once this
  // handler returns.
  ::raise(signal);
}

}  // namespace

SignalCleanup::SignalCleanup(void (*cleanup)()) {
  pendingCleanup = cleanup;
  struct sigaction handler {};
  handler.sa_handler = RunCleanupAndEnd;
  handler.sa_flags = SA_RESETHAND;
  sigemptyset(&handler.sa_mask);
  for (const int signal : kEndingSignals) {
    sigaddset(&handler.sa_mask, signal);
  }
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &saved_[i]);
    if (saved_[i].sa_handler != SIG_IGN) {
      ::sigaction(kEndingSignals[i], &handler, nullptr);
    }
  }
}

SignalCleanup::~SignalCleanup() {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    ::sigaction(kEndingSignals[i], &saved_[i], nullptr);
  }
  pendingCleanup = nullptr;
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal : kEndingSignals) {
    sigaddset(&ending, signal);
  }
  ::sigprocmask(SIG_BLOCK, &ending, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace toolcommon
