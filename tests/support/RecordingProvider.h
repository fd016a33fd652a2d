#pragma once

// An ado::Provider for tests that wraps another one (the real Jet layer, or the small one in
// MemoryProvider.h) and records every call, the releases included, in one log in order.
// Any recorded operation can be made to fail once.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "resources/Ado.h"

namespace testing_support {

struct ProviderCall {
  std::string operation;     // "CreateConnection", "Connection.Open", "Fields.Item", "GetChunk"...
  std::string text;          // the connection string, the query, the column name
  std::int32_t asked = 0;    // GetChunk's length
  std::size_t received = 0;  // the bytes GetChunk returned
};

class ProviderLog {
 public:
  std::vector<ProviderCall> calls;
  std::map<std::string, platform::RuntimeError> failures;

  void Record(ProviderCall call);
  std::vector<std::string> Operations() const;
  // GetChunk's lengths in order.
  std::vector<std::int32_t> ChunkRequests() const;
};

class RecordingProvider final : public ado::Provider {
 public:
  explicit RecordingProvider(ado::Provider& inner) : inner_(inner) {}

  // The next call of `operation` throws `error` instead of reaching the wrapped provider.
  void FailOn(const std::string& operation, platform::RuntimeError error) {
    log_->failures.insert_or_assign(operation, std::move(error));
  }
  const ProviderLog& Log() const { return *log_; }

  std::unique_ptr<ado::Connection> CreateConnection() override;
  std::unique_ptr<ado::Recordset> CreateRecordset() override;

 private:
  ado::Provider& inner_;
  std::shared_ptr<ProviderLog> log_ = std::make_shared<ProviderLog>();
};

}  // namespace testing_support
