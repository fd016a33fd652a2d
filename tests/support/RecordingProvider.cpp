/*
 * Wraps another provider so that every call through its connections, recordsets and fields is
 * appended to a shared ProviderLog before it is passed on. Every wrapper holds the log by shared
 * pointer. A test can arm a failure for an operation name: the next call with that name is still
 * logged, then throws instead of reaching the wrapped object.
 */
#include "RecordingProvider.h"

namespace testing_support {

// operation is copied because call is moved into the log, and error is copied before erase
// destroys the entry. Each armed failure fires once.
void ProviderLog::Record(ProviderCall call) {
  const std::string operation = call.operation;
  calls.push_back(std::move(call));
  if (const auto failure = failures.find(operation); failure != failures.end()) {
    const platform::RuntimeError error = failure->second;
    failures.erase(failure);
    throw error;
  }
}

std::vector<std::string> ProviderLog::Operations() const {
  std::vector<std::string> operations;
  for (const ProviderCall& call : calls) {
    operations.push_back(call.operation);
  }
  return operations;
}

// Includes the lengths asked by GetChunk calls that then failed, since Record logs before
// throwing.
std::vector<std::int32_t> ProviderLog::ChunkRequests() const {
  std::vector<std::int32_t> lengths;
  for (const ProviderCall& call : calls) {
    if (call.operation == "GetChunk") {
      lengths.push_back(call.asked);
    }
  }
  return lengths;
}

namespace {

class RecordingField final : public ado::Field {
 public:
  RecordingField(std::unique_ptr<ado::Field> inner, std::shared_ptr<ProviderLog> log)
      : inner_(std::move(inner)), log_(std::move(log)) {}

  std::int32_t ActualSize() override {
    log_->Record({.operation = "ActualSize"});
    return inner_->ActualSize();
  }

  ado::Bytes GetChunk(std::int32_t length) override {
    log_->Record({.operation = "GetChunk", .asked = length});
    ado::Bytes bytes = inner_->GetChunk(length);
    // Runs only after the inner read returns, so received keeps its default when that read throws.
    log_->calls.back().received = bytes.size();
    return bytes;
  }

 private:
  std::unique_ptr<ado::Field> inner_;
  std::shared_ptr<ProviderLog> log_;
};

class RecordingFields final : public ado::Fields {
 public:
  explicit RecordingFields(std::shared_ptr<ProviderLog> log) : log_(std::move(log)) {}
  // Item forwards to whatever GetFields last wrapped, so it needs a GetFields call on the same
  // recordset first.
  void Wrap(ado::Fields& inner) { inner_ = &inner; }

  std::unique_ptr<ado::Field> Item(std::string_view name) override {
    log_->Record({.operation = "Fields.Item", .text = std::string(name)});
    return std::make_unique<RecordingField>(inner_->Item(name), log_);
  }

 private:
  ado::Fields* inner_ = nullptr;
  std::shared_ptr<ProviderLog> log_;
};

// Both wrappers take the wrapped object's own connection, so Recordset.Open hands that on.
class RecordingConnection final : public ado::Connection {
 public:
  RecordingConnection(std::unique_ptr<ado::Connection> inner, std::shared_ptr<ProviderLog> log)
      : inner_(std::move(inner)), log_(std::move(log)) {}
  // Pushes straight into calls instead of going through Record, so an armed failure can never
  // throw from a destructor.
  ~RecordingConnection() override { log_->calls.push_back({.operation = "Connection.Release"}); }

  void SetConnectionString(std::string connectionString) override {
    log_->Record({.operation = "Connection.ConnectionString", .text = connectionString});
    inner_->SetConnectionString(std::move(connectionString));
  }
  void Open() override {
    log_->Record({.operation = "Connection.Open"});
    inner_->Open();
  }
  ado::Connection& Inner() { return *inner_; }

 private:
  std::unique_ptr<ado::Connection> inner_;
  std::shared_ptr<ProviderLog> log_;
};

class RecordingRecordset final : public ado::Recordset {
 public:
  // log_ is declared before fields_, so it copies the pointer before fields_ takes it by move.
  RecordingRecordset(std::unique_ptr<ado::Recordset> inner, std::shared_ptr<ProviderLog> log)
      : inner_(std::move(inner)), log_(log), fields_(std::move(log)) {}
  ~RecordingRecordset() override { log_->calls.push_back({.operation = "Recordset.Release"}); }

  void Open(std::string_view source, ado::Connection& activeConnection, int cursorType,
            int lockType, int options) override {
    log_->Record({.operation = "Recordset.Open", .text = std::string(source)});
    // An inner recordset such as MemoryRecordset accepts only its own connection type, so a
    // wrapped connection is replaced by the one it wraps.
    auto* recording = dynamic_cast<RecordingConnection*>(&activeConnection);
    inner_->Open(source, recording != nullptr ? recording->Inner() : activeConnection, cursorType,
                 lockType, options);
  }
  ado::Fields& GetFields() override {
    log_->Record({.operation = "Recordset.Fields"});
    fields_.Wrap(inner_->GetFields());
    return fields_;
  }
  void Close() override {
    log_->Record({.operation = "Recordset.Close"});
    inner_->Close();
  }

 private:
  std::unique_ptr<ado::Recordset> inner_;
  std::shared_ptr<ProviderLog> log_;
  RecordingFields fields_;
};

}  // namespace

std::unique_ptr<ado::Connection> RecordingProvider::CreateConnection() {
  // Logging first means an armed failure keeps the inner connection from being created.
  log_->Record({.operation = "CreateConnection"});
  return std::make_unique<RecordingConnection>(inner_.CreateConnection(), log_);
}

std::unique_ptr<ado::Recordset> RecordingProvider::CreateRecordset() {
  log_->Record({.operation = "CreateRecordset"});
  return std::make_unique<RecordingRecordset>(inner_.CreateRecordset(), log_);
}

}  // namespace testing_support
