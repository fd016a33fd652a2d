#pragma once

#include <signal.h>

#include <cstddef>
#include <iterator>

namespace toolcommon {

// The signals that end a command from outside: Ctrl-C, Ctrl-\, kill and a closed terminal.
inline constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// While it lives, each ending signal first runs `cleanup` and then ends the process by that
// signal, as it would have without the handler (the exit status shows the signal). `cleanup`
// runs inside a signal handler: it may only make async-signal-safe calls and read
// `volatile sig_atomic_t` flags or data set before the flag. A signal that was ignored stays
// ignored. One at a time per process.
class SignalCleanup {
 public:
  explicit SignalCleanup(void (*cleanup)());
  SignalCleanup(const SignalCleanup&) = delete;
  SignalCleanup& operator=(const SignalCleanup&) = delete;
  ~SignalCleanup();

 private:
  struct sigaction saved_[std::size(kEndingSignals)]{};
};

// Holds the ending signals back while it lives; one that came meanwhile is delivered at its
// end. For steps that must not be cut between creating something and noting it for cleanup.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
  ~EndingSignalsHeld();

 private:
  sigset_t before_{};
};

}  // namespace toolcommon
