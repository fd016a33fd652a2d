/*
 * Serves the in-memory database through the ado interfaces. A connection parses and checks its
 * connection string, a recordset opened on that connection looks up one image by the name in its
 * query, and fields taken from the recordset read that image in chunks. Each recordset owns one
 * Row that all of its fields point at, so they share one read position, and reopening the
 * recordset rewinds it. Connections refer to the provider's database instead of holding their own,
 * so the provider must outlive them, and a change made through Database() shows at the next Open.
 */
#include "MemoryProvider.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/Error.h"

namespace testing_support {
namespace {

using platform::RuntimeError;

// Open takes the path as everything between these two pieces and the password as everything after
// the second, compared byte for byte, so a quoted password matches only a stored one quoted the
// same way.
constexpr std::string_view kHead = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";
constexpr std::string_view kMiddle = ";Persist Security Info=False;Jet OLEDB:Database Password = ";

class MemoryConnection final : public ado::Connection {
 public:
  explicit MemoryConnection(const MemoryDatabase& database) : database_(database) {}

  void SetConnectionString(std::string connectionString) override {
    connectionString_ = std::move(connectionString);
  }

  void Open() override {
    const std::string_view text = connectionString_;
    const std::size_t middle = text.find(kMiddle);
    // A failing Open never sets open_, so a connection that was never opened is still refused by
    // Recordset.Open.
    if (!text.starts_with(kHead) || middle == std::string_view::npos) {
      throw RuntimeError(
          "Format of the initialization string does not conform to the OLE DB "
          "specification.");
    }
    const std::string_view path = text.substr(kHead.size(), middle - kHead.size());
    const std::string_view password = text.substr(middle + kMiddle.size());
    if (path != database_.path) {
      throw RuntimeError("Could not find file '" + std::string(path) + "'.");
    }
    if (password != database_.password) {
      throw RuntimeError("Not a valid password.");
    }
    open_ = true;
  }

  bool IsOpen() const { return open_; }
  const MemoryDatabase& Database() const { return database_; }

 private:
  const MemoryDatabase& database_;
  std::string connectionString_;
  bool open_ = false;
};

// The current row's value and where the next chunk starts.
struct Row {
  // image stays null when the query's name is not in the table. position grows by each returned
  // chunk's count.
  const MemoryImage* image = nullptr;
  std::int64_t position = 0;
};

class MemoryField final : public ado::Field {
 public:
  explicit MemoryField(Row* row) : row_(row) {}

  // A set size wins over the real length, so a test can report a size that disagrees with the
  // bytes served.
  std::int32_t ActualSize() override {
    const MemoryImage& image = Current();
    if (image.size) {
      return *image.size;
    }
    return static_cast<std::int32_t>(Length(image));
  }

  ado::Bytes GetChunk(std::int32_t length) override {
    const MemoryImage& image = Current();
    if (length < 0) {
      throw RuntimeError(
          "Arguments are of the wrong type, are out of acceptable range, or are in "
          "conflict with one another.");
    }
    // Example: a 2500-byte value read 1000 at a time gives 1000, 1000 and 500 bytes, then empty
    // chunks, because available falls to 0.
    const std::int64_t available = std::max<std::int64_t>(0, Length(image) - row_->position);
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(length, available));
    ado::Bytes chunk(count);
    if (image.file.empty()) {
      std::copy_n(image.bytes.begin() + row_->position, count, chunk.begin());
    } else if (count > 0) {
      // The file is opened again for each chunk and read at the shared position, so no descriptor
      // is kept between calls. A short read throws.
      const int descriptor = ::open(image.file.c_str(), O_RDONLY | O_CLOEXEC);
      const ssize_t read =
          descriptor < 0 ? -1 : ::pread(descriptor, chunk.data(), count, row_->position);
      if (descriptor >= 0) {
        ::close(descriptor);
      }
      if (read != static_cast<ssize_t>(count)) {
        throw RuntimeError("The value's file cannot be read");
      }
    }
    row_->position += static_cast<std::int64_t>(count);
    return chunk;
  }

 private:
  const MemoryImage& Current() {
    if (row_->image == nullptr) {
      throw RuntimeError(
          "Either BOF or EOF is True, or the current record has been deleted. "
          "Requested operation requires a current record.");
    }
    return *row_->image;
  }

  static std::int64_t Length(const MemoryImage& image) {
    if (image.file.empty()) {
      return static_cast<std::int64_t>(image.bytes.size());
    }
    const int descriptor = ::open(image.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
      throw RuntimeError("The value's file cannot be read");
    }
    const off_t length = ::lseek(descriptor, 0, SEEK_END);
    ::close(descriptor);
    return length;
  }

  Row* row_;
};

class MemoryFields final : public ado::Fields {
 public:
  explicit MemoryFields(Row* row) : row_(row) {}
  // Matches the name without regard to case. Each call returns a new field bound to the
  // recordset's Row, which is valid only while the recordset lives.
  std::unique_ptr<ado::Field> Item(std::string_view name) override {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower != "paramvalue") {
      throw RuntimeError(
          "Item cannot be found in the collection corresponding to the requested "
          "name or ordinal.");
    }
    return std::make_unique<MemoryField>(row_);
  }

 private:
  Row* row_;
};

class MemoryRecordset final : public ado::Recordset {
 public:
  void Open(std::string_view source, ado::Connection& activeConnection, int, int, int) override {
    // Only an opened MemoryConnection is accepted, so a wrapping connection must be unwrapped
    // before it gets here. The cursor, lock and option arguments are ignored.
    auto* connection = dynamic_cast<MemoryConnection*>(&activeConnection);
    if (connection == nullptr || !connection->IsOpen()) {
      throw RuntimeError("The connection cannot be used to perform this operation.");
    }
    constexpr std::string_view kBefore = "Select * FROM Images WHERE ParamName='";
    constexpr std::string_view kAfter = "' and ParamType=1";
    if (!source.starts_with(kBefore) || !source.ends_with(kAfter)) {
      throw RuntimeError("Syntax error in query.");
    }
    // The name is taken as it stands between the fixed pieces. A name missing from the table still
    // opens the recordset, and the first field access then throws the no-current-record error.
    const std::string name(
        source.substr(kBefore.size(), source.size() - kBefore.size() - kAfter.size()));
    const auto& images = connection->Database().images;
    const auto found = images.find(name);
    row_ = Row{found != images.end() ? &found->second : nullptr, 0};
    open_ = true;
  }

  ado::Fields& GetFields() override {
    if (!open_) {
      throw RuntimeError("Operation is not allowed when the object is closed.");
    }
    return fields_;
  }

  // Closing twice throws. Opening again reopens the recordset and rewinds it.
  void Close() override {
    if (!open_) {
      throw RuntimeError("Operation is not allowed when the object is closed.");
    }
    open_ = false;
  }

 private:
  Row row_;
  MemoryFields fields_{&row_};
  bool open_ = false;
};

}  // namespace

std::unique_ptr<ado::Connection> MemoryProvider::CreateConnection() {
  return std::make_unique<MemoryConnection>(database_);
}

std::unique_ptr<ado::Recordset> MemoryProvider::CreateRecordset() {
  return std::make_unique<MemoryRecordset>();
}

}  // namespace testing_support
