#pragma once

// A small ado::Provider over an in-memory table Images, for tests and benchmarks that do not
// need a database file. It checks the connection string's path and password as a protected
// database would, runs the two queries of the background step, and serves ParamValue from
// bytes or from a file (read 1000 bytes at a time, so a large value need not be held).

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "resources/Ado.h"

namespace testing_support {

struct MemoryImage {
  ado::Bytes bytes;
  std::string file;                  // when set, the value is this file's content
  std::optional<std::int32_t> size;  // when set, ActualSize answers it whatever the bytes
};

struct MemoryDatabase {
  std::string path;      // the database's full path, as it must appear after "Data Source="
  std::string password;  // the password, as it must appear after "Password = ", quoted or not
  std::map<std::string, MemoryImage> images;  // ParamName -> value of a row with ParamType 1
};

class MemoryProvider final : public ado::Provider {
 public:
  explicit MemoryProvider(MemoryDatabase database) : database_(std::move(database)) {}
  std::unique_ptr<ado::Connection> CreateConnection() override;
  std::unique_ptr<ado::Recordset> CreateRecordset() override;
  MemoryDatabase& Database() { return database_; }

 private:
  MemoryDatabase database_;
};

}  // namespace testing_support
