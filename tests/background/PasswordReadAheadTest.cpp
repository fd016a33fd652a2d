// The password read ahead on the credential store's worker thread: it answers what a read in
// place answers, and its failure surfaces in the background step where the password is read,
// not where the read was started.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "MemoryProvider.h"
#include "RecordingProvider.h"
#include "RecordingRuntime.h"
#include "platform/ReadAheadCredentialStore.h"
#include "resources/MainFormLoad.h"
#include "resources/StoredPasswordSetting.h"

namespace {

using platform::ReadAheadCredentialStore;
using platform::RuntimeError;
using resources::kPasswordKey;
using resources::kPasswordService;
using ::testing::ElementsAre;
using testing_support::MemoryProvider;
using testing_support::PictureSlot;
using testing_support::RecordingProvider;
using testing_support::RecordingRuntime;
using Secret = std::optional<std::string>;

constexpr auto kPatience = std::chrono::seconds(10);

// What a scripted store holds and what happened to it, shared with the test, which outlives it.
struct StoreState {
  std::mutex mutex;
  std::map<std::string, std::string> entries;  // by key; the service is always the program's
  std::optional<RuntimeError> failure;         // thrown by every Read when set
  std::chrono::milliseconds readTime{0};       // how long each Read takes
  std::chrono::milliseconds loopTime{0};       // how long each Read then waits in an event loop
  std::vector<std::string> calls;              // "Read", "Write", "Remove", in order
  bool everyCallOnAWorkerLoop = true;          // off a thread other than the test's, in exec()
  std::promise<void> firstReadStarted;
  std::promise<void> firstReadEnded;
  bool firstReadBegun = false;
  bool firstReadSeen = false;
};

class ScriptedStore final : public platform::CredentialStore {
 public:
  explicit ScriptedStore(std::shared_ptr<StoreState> state) : state_(std::move(state)) {}

  Secret Read(std::string_view, std::string_view key) override {
    {
      const std::lock_guard lock(state_->mutex);
      if (!state_->firstReadBegun) {
        state_->firstReadBegun = true;
        state_->firstReadStarted.set_value();
      }
    }
    std::this_thread::sleep_for(state_->readTime);
    if (state_->loopTime.count() > 0) {
      // As the real store waits for its job: other events are delivered meanwhile.
      {
        const std::lock_guard lock(state_->mutex);
        Note("Read");
      }
      QEventLoop loop;
      QTimer::singleShot(state_->loopTime, &loop, &QEventLoop::quit);
      loop.exec();
      const std::lock_guard lock(state_->mutex);
      state_->calls.emplace_back("Read ended");
      return state_->entries.at(std::string(key));
    }
    const std::lock_guard lock(state_->mutex);
    Note("Read");
    struct EndOfFirstRead {
      StoreState& state;
      ~EndOfFirstRead() {
        if (!state.firstReadSeen) {
          state.firstReadSeen = true;
          state.firstReadEnded.set_value();
        }
      }
    } end{*state_};
    if (state_->failure) {
      throw *state_->failure;
    }
    const auto entry = state_->entries.find(std::string(key));
    return entry == state_->entries.end() ? Secret() : Secret(entry->second);
  }

  void Write(std::string_view, std::string_view key, std::string_view secret) override {
    const std::lock_guard lock(state_->mutex);
    Note("Write");
    state_->entries.insert_or_assign(std::string(key), std::string(secret));
  }

  void Remove(std::string_view, std::string_view key) override {
    const std::lock_guard lock(state_->mutex);
    Note("Remove");
    state_->entries.erase(std::string(key));
  }

 private:
  void Note(const char* call) {
    state_->calls.emplace_back(call);
    const QThread* thread = QThread::currentThread();
    if (thread == QCoreApplication::instance()->thread() || thread->loopLevel() < 1) {
      state_->everyCallOnAWorkerLoop = false;
    }
  }

  std::shared_ptr<StoreState> state_;
};

// A read's outcome, comparable: the secret, or the failure's description and number.
struct Outcome {
  Secret secret;
  std::optional<std::pair<std::string, long>> failure;
  bool operator==(const Outcome&) const = default;
};

Outcome ReadFrom(platform::CredentialStore& store) {
  try {
    return {.secret = store.Read(kPasswordService, kPasswordKey)};
  } catch (const RuntimeError& error) {
    return {.failure = std::pair(error.Description(), error.Number())};
  }
}

struct StoreCase {
  const char* name;
  Secret stored;
  std::optional<RuntimeError> failure;
};

void PrintTo(const StoreCase& storeCase, std::ostream* out) {
  *out << storeCase.name;
}

class ReadAheadAnswers : public ::testing::TestWithParam<StoreCase> {};

TEST_P(ReadAheadAnswers, WhatAReadInPlaceAnswers) {
  auto state = std::make_shared<StoreState>();
  if (GetParam().stored) {
    state->entries[kPasswordKey] = *GetParam().stored;
  }
  state->failure = GetParam().failure;

  const Outcome expected = ReadFrom(*std::make_unique<ScriptedStore>(state));
  // The read in place ran on this thread; what follows must not.
  state->calls.clear();
  state->everyCallOnAWorkerLoop = true;

  ReadAheadCredentialStore store(std::make_unique<ScriptedStore>(state));
  store.ReadAhead(kPasswordService, kPasswordKey);
  EXPECT_EQ(ReadFrom(store), expected);
  // Taken once, the read ahead is gone: the next read asks the store again.
  EXPECT_EQ(ReadFrom(store), expected);
  EXPECT_THAT(state->calls, ElementsAre("Read", "Read"));
  EXPECT_TRUE(state->everyCallOnAWorkerLoop) << "a store call ran off the worker's event loop";
}

INSTANTIATE_TEST_SUITE_P(
    Stores, ReadAheadAnswers,
    ::testing::Values(StoreCase{"Found", std::string("pa;ss \"word\" \x01\xff", 16), std::nullopt},
                      StoreCase{"EmptyEntry", std::string(), std::nullopt},
                      StoreCase{"NoEntry", std::nullopt, std::nullopt},
                      StoreCase{
                          "Unreachable", std::nullopt,
                          RuntimeError("The password setting cannot be read from the system's "
                                       "credential store: no session bus",
                                       7)}),
    [](const auto& info) { return std::string(info.param.name); });

// The step over a recording runtime and a database in memory, its password read ahead.
class StepWithReadAhead : public ::testing::Test {
 public:
  StepWithReadAhead() {
    memory.Database().path = runtime.appPath + "/resources.rc";
    memory.Database().password = "pictures";
    memory.Database().images["BG1024"] = {.bytes = {0x42, 0x4D}};
  }

  std::shared_ptr<StoreState> state = std::make_shared<StoreState>();
  RecordingRuntime runtime;
  MemoryProvider memory{{}};
  RecordingProvider provider{memory};
  PictureSlot form;
};

TEST_F(StepWithReadAhead, StoreFailureSurfacesWhereTheStepReadsThePassword) {
  state->failure = RuntimeError(
      "The password setting cannot be read from the system's "
      "credential store: the collection is locked");
  ReadAheadCredentialStore store(std::make_unique<ScriptedStore>(state));
  std::future<void> readEnded = state->firstReadEnded.get_future();
  store.ReadAhead(kPasswordService, kPasswordKey);
  // The read has failed on the worker before the step begins; its failure shows in the step.
  ASSERT_EQ(readEnded.wait_for(kPatience), std::future_status::ready);

  resources::StoredPasswordSetting password(store);
  resources::MainFormLoad(runtime, provider, password, form);

  // The program's directory is read, the connection made, and then the password's failure
  // ends the step before its connection string is set.
  EXPECT_THAT(runtime.Operations(), ElementsAre("AppPath", "MsgBox"));
  EXPECT_EQ(runtime.CallsOf("MsgBox").at(0).text, state->failure->Description());
  EXPECT_THAT(provider.Log().Operations(), ElementsAre("CreateConnection", "Connection.Release"));
  EXPECT_EQ(form.Sets(), 0);
  EXPECT_THAT(state->calls, ElementsAre("Read"));
}

TEST_F(StepWithReadAhead, PasswordReadAheadOpensTheDatabase) {
  state->entries[kPasswordKey] = "pictures";
  state->readTime = std::chrono::milliseconds(20);  // still running when the step asks
  ReadAheadCredentialStore store(std::make_unique<ScriptedStore>(state));
  store.ReadAhead(kPasswordService, kPasswordKey);

  resources::StoredPasswordSetting password(store);
  resources::MainFormLoad(runtime, provider, password, form);

  EXPECT_TRUE(runtime.CallsOf("MsgBox").empty());
  EXPECT_EQ(form.Sets(), 1);
  EXPECT_THAT(state->calls, ElementsAre("Read"));
}

TEST(ReadAheadStore, WriteAndRemoveDropTheReadHeld) {
  auto state = std::make_shared<StoreState>();
  state->entries[kPasswordKey] = "old";
  ReadAheadCredentialStore store(std::make_unique<ScriptedStore>(state));

  store.ReadAhead(kPasswordService, kPasswordKey);
  store.Write(kPasswordService, kPasswordKey, "new");
  EXPECT_EQ(store.Read(kPasswordService, kPasswordKey), Secret("new"));

  store.ReadAhead(kPasswordService, kPasswordKey);
  store.Remove(kPasswordService, kPasswordKey);
  EXPECT_EQ(store.Read(kPasswordService, kPasswordKey), std::nullopt);

  // Every call reached the store on its worker, in the order made.
  EXPECT_THAT(state->calls, ElementsAre("Read", "Write", "Read", "Read", "Remove", "Read"));
  EXPECT_TRUE(state->everyCallOnAWorkerLoop);
}

// A call that waits in an event loop of its own, as the real store's do, ends before the next
// call begins, though the next is announced to the worker while the first waits.
TEST(ReadAheadStore, ACallThatWaitsInAnEventLoopEndsBeforeTheNextBegins) {
  auto state = std::make_shared<StoreState>();
  state->entries[kPasswordKey] = "old";
  state->loopTime = std::chrono::milliseconds(50);
  std::future<void> readStarted = state->firstReadStarted.get_future();
  ReadAheadCredentialStore store(std::make_unique<ScriptedStore>(state));

  store.ReadAhead(kPasswordService, kPasswordKey);
  ASSERT_EQ(readStarted.wait_for(kPatience), std::future_status::ready);
  store.Write(kPasswordService, kPasswordKey, "new");
  EXPECT_EQ(store.Read(kPasswordService, kPasswordKey), Secret("new"));

  const std::lock_guard lock(state->mutex);
  EXPECT_THAT(state->calls, ElementsAre("Read", "Read ended", "Write", "Read", "Read ended"));
}

TEST(ReadAheadStore, ReleasedWhileAReadRunsWaitsForIt) {
  auto state = std::make_shared<StoreState>();
  state->readTime = std::chrono::milliseconds(50);
  std::future<void> readStarted = state->firstReadStarted.get_future();
  std::future<void> readEnded = state->firstReadEnded.get_future();
  {
    ReadAheadCredentialStore store(std::make_unique<ScriptedStore>(state));
    store.ReadAhead(kPasswordService, kPasswordKey);
    // Released while the read runs, its answer never asked for.
    ASSERT_EQ(readStarted.wait_for(kPatience), std::future_status::ready);
  }
  EXPECT_EQ(readEnded.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

}  // namespace
