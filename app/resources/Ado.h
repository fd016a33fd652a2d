#pragma once

// ADO-shaped data access: the objects the background step uses to read the resource database.
// Every failing call throws platform::RuntimeError with the component's description.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ado {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kOpenKeyset = 1;
inline constexpr int kLockOptimistic = 3;
inline constexpr int kCmdUnspecified = -1;

// One column of the recordset's current row. A Field is a view: the read position of GetChunk
// belongs to the row and column inside the recordset, so a field looked up anew goes on where
// the previous one stopped.
class Field {
 public:
  virtual ~Field() = default;
  // Byte length of the current row's value; fails when there is no current row. Null is 0.
  virtual std::int32_t ActualSize() = 0;
  // The value's next bytes: `length` while that many remain, then the rest, then none.
  virtual Bytes GetChunk(std::int32_t length) = 0;
};

class Fields {
 public:
  virtual ~Fields() = default;
  // The field of the named column (matched without regard to case); fails for an unknown name.
  virtual std::unique_ptr<Field> Item(std::string_view name) = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;  // releasing an open connection closes it
  virtual void SetConnectionString(std::string connectionString) = 0;
  virtual void Open() = 0;
};

class Recordset {
 public:
  virtual ~Recordset() = default;  // releasing an open recordset closes it
  // Runs `source` on `activeConnection`, which must be open; the first matching row, if any,
  // becomes the current row.
  virtual void Open(std::string_view source, Connection& activeConnection, int cursorType,
                    int lockType, int options) = 0;
  virtual Fields& GetFields() = 0;
  virtual void Close() = 0;
};

// Makes new, closed connections and recordsets.
class Provider {
 public:
  virtual ~Provider() = default;
  virtual std::unique_ptr<Connection> CreateConnection() = 0;
  virtual std::unique_ptr<Recordset> CreateRecordset() = 0;
};

}  // namespace ado
