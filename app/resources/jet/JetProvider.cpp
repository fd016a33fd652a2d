#include "../JetProvider.h"

// glib first: included from inside the extern "C" block of libmdb's headers, its C++ parts break.
#include <glib.h>
#include <mdbsql.h>
#include <mdbtools.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ConnectionString.h"
#include "DefinitionPage.h"
#include "platform/Error.h"

namespace resources {
namespace {

using jet::ConnectionString;
using jet::DefinitionPage;
using platform::RuntimeError;

constexpr const char* kJetProvider = "Microsoft.Jet.OLEDB.4.0";
constexpr const char* kProviderNotFound =
    "Provider cannot be found. It may not be properly installed.";
constexpr const char* kNotValidPassword = "Not a valid password.";
constexpr const char* kObjectClosed = "Operation is not allowed when the object is closed.";
constexpr const char* kObjectOpen = "Operation is not allowed when the object is open.";
constexpr const char* kNoCurrentRecord =
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
    "requires a current record.";
constexpr const char* kItemNotFound =
    "Item cannot be found in the collection corresponding to the requested name or ordinal.";
constexpr const char* kBadArguments =
    "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one "
    "another.";
constexpr const char* kConnectionNotUsable =
    "The connection cannot be used to perform this operation. It is either closed or invalid "
    "in this context.";

// A long value's first 12 bytes in its row: length and storage flags, then where its pages are.
constexpr int kLongValueHeader = 12;
constexpr std::uint32_t kInlineFlag = 0x80000000u;
constexpr std::uint32_t kSinglePageFlag = 0x40000000u;
constexpr std::uint32_t kLengthMask = 0x3FFFFFFFu;
// A row pointer addresses one of at most 256 rows on a page.
constexpr std::uint64_t kRowsPerPage = 256;
// The largest property blob of one catalog object that is read; real ones are a few KB.
constexpr std::size_t kPropertiesLimit = 1 << 20;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z')
      x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z')
      y = static_cast<char>(y - 'A' + 'a');
    if (x != y)
      return false;
  }
  return true;
}

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// libmdbsql leaves the query's condition tree on the table, where freeing the table does not
// reach it; a comparison node keeps its column name in `parent`.
void FreeConditions(MdbSargNode* node) {
  if (!node)
    return;
  FreeConditions(node->left);
  FreeConditions(node->right);
  if (mdb_is_relational_op(node->op))
    g_free(node->parent);
  g_free(node);
}

// The first name in the condition that names no column of the table, or null.
const char* UnknownColumn(const MdbSargNode* node) {
  if (!node)
    return nullptr;
  if (mdb_is_relational_op(node->op) && !node->col && node->parent) {
    return static_cast<const char*>(node->parent);
  }
  if (const char* name = UnknownColumn(node->left))
    return name;
  return UnknownColumn(node->right);
}

// A comparison on a Currency or Decimal column, which libmdb cannot test (it lets every row
// pass): the layer tests it on each row itself.
struct LateCondition {
  std::string name;
  MdbColumn* column;
  int op;
  unsigned char valueType;
  MdbAny value;
};

// Takes the comparisons libmdb cannot test out of the condition tree, leaving a condition that
// is always true in their place. That is sound only where AND alone joins them to the rest.
void TakeOutLateConditions(MdbSargNode* node, bool joinedByAnd, std::vector<LateCondition>& late) {
  if (!node)
    return;
  if (mdb_is_relational_op(node->op)) {
    MdbColumn* column = node->col;
    if (!column || (column->col_type != MDB_MONEY && column->col_type != MDB_NUMERIC))
      return;
    if (!joinedByAnd) {
      throw RuntimeError("A condition on the Currency or Decimal column '" +
                         std::string(column->name) + "' can only be joined to the others by AND.");
    }
    late.push_back({column->name, column, node->op, node->val_type, node->value});
    node->col = nullptr;
    node->op = MDB_EQUAL;
    node->value.i = 1;
    return;
  }
  const bool andHere = joinedByAnd && node->op == MDB_AND;
  TakeOutLateConditions(node->left, andHere, late);
  TakeOutLateConditions(node->right, andHere, late);
}

// Parses a number as libmdb writes it, with a '.' whatever the locale.
std::optional<double> ParseNumber(const char* text) {
  if (!text)
    return std::nullopt;
  const char* end = text + std::strlen(text);
  double value = 0;
  const auto result = std::from_chars(text, end, value);
  if (result.ec != std::errc() || result.ptr != end)
    return std::nullopt;
  return value;
}

// An open database file: libmdb's handle with its catalog read, and what page 0 told.
struct Database {
  Database(std::string path, DefinitionPage page, MdbHandle* mdb)
      : path(std::move(path)), page(page), mdb(mdb) {}
  ~Database() { mdb_close(mdb); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  [[noreturn]] void Damaged(const std::string& what) const {
    throw RuntimeError("The database '" + path + "' is damaged: " + what + ".");
  }

  std::string path;
  DefinitionPage page;
  MdbHandle* mdb;
};

// One column of the current row, with the read position of GetChunk.
struct ColumnValue {
  enum class Storage { kBytes, kPages };

  std::string name;
  MdbColumn* column = nullptr;
  Storage storage = Storage::kBytes;
  std::int32_t size = 0;
  std::uint8_t header[kLongValueHeader] = {};

  std::int64_t delivered = 0;
  // The bytes of the value not yet delivered that are at hand: the whole value for a value kept
  // in its row, one page's part for a value on long value pages.
  std::vector<std::uint8_t> segment;
  std::size_t segmentPos = 0;
  bool started = false;
  std::uint64_t segmentsRead = 0;
};

// Notes where the current row's value of a column lies, before the page buffer moves on.
void TakeValue(const Database& database, MdbHandle* mdb, ColumnValue& value) {
  const MdbColumn* column = value.column;
  if (column->col_type == MDB_BOOL) {
    // A yes/no column keeps its value in the row's null mask, where libmdb reports it as
    // "null" for No.
    value.segment.assign(1, column->cur_value_len ? 0 : 1);
    value.size = 1;
    return;
  }
  const int start = column->cur_value_start;
  const int length = column->cur_value_len;
  if (length <= 0)
    return;  // Null: no bytes
  if (start < 0 || start > mdb->fmt->pg_size || length > mdb->fmt->pg_size - start) {
    database.Damaged("a row lies outside its page");
  }
  const std::uint8_t* bytes = mdb->pg_buf + start;
  if (column->col_type != MDB_OLE && column->col_type != MDB_MEMO) {
    value.segment.assign(bytes, bytes + length);
    value.size = length;
    return;
  }
  if (length < kLongValueHeader)
    database.Damaged("a long value's header is cut short");
  std::memcpy(value.header, bytes, kLongValueHeader);
  const std::uint32_t word = Le32(value.header);
  value.size = static_cast<std::int32_t>(word & kLengthMask);
  if (word & kInlineFlag) {
    if (value.size > length - kLongValueHeader) {
      database.Damaged("a value is longer than its row");
    }
    value.segment.assign(bytes + kLongValueHeader, bytes + kLongValueHeader + value.size);
  } else if ((word & 0xC0000000u) == kSinglePageFlag || (word & 0xC0000000u) == 0) {
    value.storage = ColumnValue::Storage::kPages;
  } else {
    database.Damaged("a long value has unknown flags");
  }
}

// Brings the next part of a value into `segment`. A value kept in its row is there from the
// start; one on long value pages comes a page's part at a time through libmdb, which is
// handed only row pointers that lie inside the file.
void NextSegment(const Database& database, MdbHandle* mdb, ColumnValue& value) {
  if (value.storage == ColumnValue::Storage::kBytes) {
    database.Damaged("a value is shorter than its stated length");
  }
  MdbColumn* column = value.column;
  const std::uint32_t nextRow = value.started ? column->cur_blob_pg_row : Le32(value.header + 4);
  const std::uint64_t page = nextRow >> 8;
  const std::uint64_t pageCount = database.page.pageCount();
  if (page == 0 || page >= pageCount) {
    database.Damaged("a long value's pages are missing");
  }
  if (++value.segmentsRead > pageCount * kRowsPerPage) {
    database.Damaged("a long value's pages form a loop");
  }
  value.segment.assign(static_cast<std::size_t>(mdb->fmt->pg_size), 0);
  column->bind_ptr = value.segment.data();
  std::size_t got = 0;
  if (!value.started) {
    got = mdb_ole_read(mdb, column, value.header, value.segment.size());
    value.started = true;
  } else {
    got = mdb_ole_read_next(mdb, column, value.header);
  }
  column->bind_ptr = nullptr;
  if (got == 0 || got > value.segment.size()) {
    database.Damaged("a long value's pages are missing");
  }
  value.segment.resize(got);
  value.segmentPos = 0;
}

// The value's next `length` bytes, or as many as remain.
ado::Bytes ReadBytes(const Database& database, MdbHandle* mdb, ColumnValue& value,
                     std::int64_t length) {
  const std::int64_t remaining = value.size - value.delivered;
  const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(length, remaining));
  ado::Bytes chunk;
  chunk.reserve(wanted);
  while (chunk.size() < wanted) {
    if (value.segmentPos == value.segment.size())
      NextSegment(database, mdb, value);
    const std::size_t take =
        std::min(wanted - chunk.size(), value.segment.size() - value.segmentPos);
    chunk.insert(chunk.end(), value.segment.begin() + static_cast<std::ptrdiff_t>(value.segmentPos),
                 value.segment.begin() + static_cast<std::ptrdiff_t>(value.segmentPos + take));
    value.segmentPos += take;
  }
  value.delivered += static_cast<std::int64_t>(wanted);
  return chunk;
}

std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Whether a property blob (LvProp of MSysObjects) has the structure libmdb's parser relies on:
// "KKD" or "MR2", then records whose lengths stay inside the blob, a list of property names,
// and property blocks whose entries name a listed property and hold a value of its type's size.
// libmdb 1.0 checks none of this and loops without end, or reads outside the blob, otherwise.
bool PropertiesAreSound(const std::vector<std::uint8_t>& blob) {
  const std::size_t length = blob.size();
  if (length < 4 ||
      (std::memcmp(blob.data(), "KKD\0", 4) != 0 && std::memcmp(blob.data(), "MR2\0", 4) != 0)) {
    return false;
  }
  // The property names, raw; a block naming one property twice makes libmdb leak.
  std::optional<std::vector<std::string>> names;
  std::size_t pos = 4;
  while (pos < length) {
    if (length - pos < 6)
      return false;
    const std::uint32_t recordLength = Le32(&blob[pos]);
    if (recordLength < 6 || recordLength > length - pos)
      return false;
    const std::uint16_t recordType = Le16(&blob[pos + 4]);
    const std::uint8_t* body = &blob[pos + 6];
    const std::size_t bodyLength = recordLength - 6;
    if (recordType == 0x80) {
      std::vector<std::string> list;
      for (std::size_t at = 0; at < bodyLength;) {
        if (bodyLength - at < 2)
          return false;
        const std::size_t nameLength = Le16(body + at);
        at += 2;
        if (nameLength > bodyLength - at)
          return false;
        list.emplace_back(reinterpret_cast<const char*>(body + at), nameLength);
        at += nameLength;
      }
      names = std::move(list);
    } else if (recordType <= 0x02) {
      if (!names || bodyLength < 6)
        return false;
      const std::size_t nameLength = Le16(body + 4);
      if (nameLength > bodyLength - 6 || Le32(body) != 6 + nameLength)
        return false;
      std::set<std::string> seen;
      for (std::size_t at = 6 + nameLength; at < bodyLength;) {
        if (bodyLength - at < 8)
          return false;
        const std::size_t entryLength = Le16(body + at);
        const std::uint8_t type = body[at + 3];
        const std::size_t size = Le16(body + at + 6);
        const std::size_t index = Le16(body + at + 4);
        if (index >= names->size() || !seen.insert((*names)[index]).second)
          return false;
        if (entryLength != 8 + size || entryLength > bodyLength - at)
          return false;
        switch (type) {
          case MDB_BOOL:
          case MDB_BYTE:
            if (size < 1)
              return false;
            break;
          case MDB_INT:
            if (size < 2)
              return false;
            break;
          case MDB_LONGINT:
          case MDB_FLOAT:
            if (size < 4)
              return false;
            break;
          case MDB_MONEY:
          case MDB_DOUBLE:
            if (size < 8)
              return false;
            break;
          case MDB_DATETIME:
            if (size != 8)
              return false;
            break;
          case MDB_REPID:
            if (size < 16)
              return false;
            break;
          case MDB_TEXT:
          case MDB_MEMO:
          case MDB_BINARY:
          case MDB_OLE:
            break;
          default:
            return false;
        }
        at += entryLength;
      }
    } else {
      return false;
    }
    pos += recordLength;
  }
  return true;
}

// A long value of the current row the way libmdb's own reader (mdb_ole_read_full) gathers it:
// the whole row for a value in its row or on one page, every page of the chain otherwise, up
// to the chain's end rather than the stated length. Checked as it goes, so that a chain
// leaving the file or running in a loop is reported instead of followed.
std::vector<std::uint8_t> WholeLongValue(const Database& database, MdbHandle* mdb,
                                         MdbColumn* column, std::size_t limit) {
  const int start = column->cur_value_start;
  const int length = column->cur_value_len;
  if (length <= 0)
    return {};
  if (start < 0 || start > mdb->fmt->pg_size || length > mdb->fmt->pg_size - start ||
      length < kLongValueHeader) {
    database.Damaged("a catalog value lies outside its page");
  }
  std::uint8_t header[kLongValueHeader];
  std::memcpy(header, mdb->pg_buf + start, kLongValueHeader);
  const std::uint32_t word = Le32(header);
  if (word & kInlineFlag) {
    return {mdb->pg_buf + start + kLongValueHeader, mdb->pg_buf + start + length};
  }
  if ((word & 0xC0000000u) != kSinglePageFlag && (word & 0xC0000000u) != 0) {
    database.Damaged("a catalog value has unknown flags");
  }
  std::vector<std::uint8_t> whole;
  std::vector<std::uint8_t> segment(static_cast<std::size_t>(mdb->fmt->pg_size));
  const std::uint64_t pageCount = database.page.pageCount();
  std::uint32_t next = Le32(header + 4);
  for (std::uint64_t step = 0;; ++step) {
    if (step > 0 && ((word & kSinglePageFlag) || next == 0))
      break;
    const std::uint64_t page = next >> 8;
    if (page == 0 || page >= pageCount)
      database.Damaged("a catalog value's pages are missing");
    if (step > pageCount * kRowsPerPage)
      database.Damaged("a catalog value's pages form a loop");
    column->bind_ptr = segment.data();
    const std::size_t got = step == 0 ? mdb_ole_read(mdb, column, header, segment.size())
                                      : mdb_ole_read_next(mdb, column, header);
    column->bind_ptr = nullptr;
    if (got > segment.size())
      database.Damaged("a catalog value's pages are missing");
    if (got == 0)
      break;
    if (whole.size() + got > limit)
      database.Damaged("a catalog value is too long");
    whole.insert(whole.end(), segment.begin(), segment.begin() + static_cast<std::ptrdiff_t>(got));
    next = column->cur_blob_pg_row;
  }
  return whole;
}

// Reads the catalog: the name, kind and definition page of each table, from MSysObjects.
// This does what mdb_read_catalog does except for reading each object's properties (the LvProp
// blobs): libmdb's parser of those loops without end on some damaged blobs, and the tables'
// properties are not needed to read their rows.
void ReadCatalog(Database& database) {
  MdbHandle* mdb = database.mdb;
  if (mdb->catalog)
    mdb_free_catalog(mdb);
  mdb->catalog = g_ptr_array_new();
  mdb->num_catalog = 0;

  MdbCatalogEntry objects{};
  objects.mdb = mdb;
  objects.object_type = MDB_TABLE;
  objects.table_pg = 2;
  g_strlcpy(objects.object_name, "MSysObjects", sizeof objects.object_name);
  MdbTableDef* table = mdb_read_table(&objects);
  if (!table)
    database.Damaged("its catalog cannot be read");
  struct TableDeleter {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
  };
  std::unique_ptr<MdbTableDef, TableDeleter> owner(table);
  if (!mdb_read_columns(table))
    database.Damaged("its catalog cannot be read");

  const std::size_t bindSize = std::max<std::size_t>(mdb->bind_size, MDB_BIND_SIZE);
  std::vector<char> id(bindSize), name(bindSize), type(bindSize), flags(bindSize);
  char idName[] = "Id", nameName[] = "Name", typeName[] = "Type", flagsName[] = "Flags";
  if (mdb_bind_column_by_name(table, idName, id.data(), nullptr) == -1 ||
      mdb_bind_column_by_name(table, nameName, name.data(), nullptr) == -1 ||
      mdb_bind_column_by_name(table, typeName, type.data(), nullptr) == -1 ||
      mdb_bind_column_by_name(table, flagsName, flags.data(), nullptr) == -1) {
    database.Damaged("its catalog lacks the columns of a catalog");
  }
  // libmdb reads every object's properties again whenever it looks a table up by name.
  MdbColumn* properties = nullptr;
  for (unsigned int i = 0; i < table->num_cols; ++i) {
    auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
    if (g_ascii_strcasecmp(column->name, "LvProp") == 0)
      properties = column;
  }
  mdb_rewind_table(table);
  while (mdb_fetch_row(table)) {
    if (properties && properties->col_type == MDB_OLE && properties->cur_value_len > 0 &&
        !PropertiesAreSound(WholeLongValue(database, mdb, properties, kPropertiesLimit))) {
      database.Damaged("its catalog's object properties are unreadable");
    }
    if (std::atoi(type.data()) != MDB_TABLE)
      continue;
    const unsigned long page = std::strtoul(id.data(), nullptr, 10) & 0x00FFFFFFul;
    // A table whose definition would lie outside the file cannot be read; leave it out.
    if (page == 0 || page >= database.page.pageCount())
      continue;
    auto* entry = static_cast<MdbCatalogEntry*>(g_malloc0(sizeof(MdbCatalogEntry)));
    entry->mdb = mdb;
    g_strlcpy(entry->object_name, name.data(), sizeof entry->object_name);
    entry->object_type = MDB_TABLE;
    entry->table_pg = page;
    entry->flags = static_cast<int>(std::strtol(flags.data(), nullptr, 10));
    g_ptr_array_add(mdb->catalog, entry);
    ++mdb->num_catalog;
  }
}

// Checks every row of the table's data pages before libmdb splits one into columns: each live
// row must lie inside its page, hold its column count and null mask, and count at least as
// many columns as the table has. libmdb 1.0 reads outside the row, or through an
// unset pointer, for rows that fail these.
void CheckRows(const Database& database, MdbHandle* mdb, MdbTableDef* table) {
  const bool jet3 = database.page.format() == DefinitionPage::Format::kJet3;
  const int pageSize = static_cast<int>(mdb->fmt->pg_size);
  const int rowCountOffset = mdb->fmt->row_count_offset;
  // libmdb fills in only as many of its per-column slots as the row counts columns, and then
  // reads every slot of the table.
  const int columnsReached = static_cast<int>(table->num_cols);
  mdb_rewind_table(table);
  std::uint64_t pages = 0;
  while (mdb_read_next_dpg(table)) {
    if (++pages > database.page.pageCount())
      database.Damaged("a table's pages form a loop");
    const std::uint8_t* page = mdb->pg_buf;
    const int rows = Le16(page + rowCountOffset);
    if (rowCountOffset + 2 + 2 * rows > pageSize)
      database.Damaged("a data page is overfull");
    int end = pageSize;
    for (int row = 0; row < rows; ++row) {
      const int entry = Le16(page + rowCountOffset + 2 + 2 * row);
      const int start = entry & 0x1FFF;
      const int rowEnd = end;
      end = start;
      if (entry & 0x4000)
        continue;  // deleted: libmdb skips it unread
      if (start >= rowEnd || rowEnd > pageSize)
        database.Damaged("a row lies outside its page");
      const int length = rowEnd - start;
      const int countSize = jet3 ? 1 : 2;
      if (length < countSize)
        database.Damaged("a row is cut short");
      const int columns = jet3 ? page[start] : Le16(page + start);
      if (columns < columnsReached)
        database.Damaged("a row lacks columns of its table");
      if (countSize + (columns + 7) / 8 > length)
        database.Damaged("a row is cut short");
    }
  }
  mdb_rewind_table(table);
}

class JetConnection final : public ado::Connection {
 public:
  void SetConnectionString(std::string connectionString) override {
    if (database_)
      throw RuntimeError(kObjectOpen);
    connectionString_ = std::move(connectionString);
  }

  void Open() override {
    if (database_)
      throw RuntimeError(kObjectOpen);
    const ConnectionString settings = ConnectionString::Parse(connectionString_);
    const std::optional<std::string> provider = settings.Find("Provider");
    if (!provider || !EqualsIgnoringCase(*provider, kJetProvider)) {
      throw RuntimeError(kProviderNotFound);
    }
    const std::string path = settings.Find("Data Source").value_or("");
    const DefinitionPage page = DefinitionPage::Read(path);
    // The password is checked before libmdb reads anything beyond page 0.
    if (page.HasPassword() &&
        !page.PasswordMatches(settings.Find("Jet OLEDB:Database Password").value_or(""))) {
      throw RuntimeError(kNotValidPassword);
    }
    MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!mdb)
      throw RuntimeError("Unrecognized database format '" + path + "'.");
    auto database = std::make_shared<Database>(path, page, mdb);
    const guint32 expectedVersion =
        page.format() == DefinitionPage::Format::kJet3 ? MDB_VER_JET3 : MDB_VER_JET4;
    if (mdb->f->jet_version != expectedVersion || mdb->f->db_key != page.databaseKey()) {
      database->Damaged("it changed while it was being opened");
    }
    ReadCatalog(*database);
    database_ = std::move(database);
  }

  std::shared_ptr<Database> database() const { return database_; }

 private:
  std::string connectionString_;
  std::shared_ptr<Database> database_;
};

// What a recordset and the fields handed out from it share, so that a field outliving its
// recordset fails cleanly instead of reaching freed memory.
struct RecordsetState {
  ~RecordsetState() { Release(); }

  void Release() {
    if (sql) {
      if (sql->cur_table) {
        FreeConditions(sql->cur_table->sarg_tree);
        sql->cur_table->sarg_tree = nullptr;
      }
      // The handle is the recordset's own clone; mdb_sql_exit closes it along with the query.
      mdb_sql_exit(sql);
      sql = nullptr;
      mdb = nullptr;
    } else if (mdb) {
      mdb_close(mdb);
      mdb = nullptr;
    }
    database.reset();
    columns.clear();
    hasRow = false;
  }

  bool IsOpen() const { return database != nullptr; }

  ColumnValue& CurrentColumn(std::size_t index) {
    if (!IsOpen())
      throw RuntimeError(kObjectClosed);
    if (!hasRow)
      throw RuntimeError(kNoCurrentRecord);
    return columns.at(index);
  }

  std::shared_ptr<Database> database;
  MdbHandle* mdb = nullptr;
  MdbSQL* sql = nullptr;
  bool hasRow = false;
  std::vector<ColumnValue> columns;
};

class JetField final : public ado::Field {
 public:
  JetField(std::shared_ptr<RecordsetState> state, std::size_t index)
      : state_(std::move(state)), index_(index) {}

  std::int32_t ActualSize() override { return state_->CurrentColumn(index_).size; }

  ado::Bytes GetChunk(std::int32_t length) override {
    ColumnValue& value = state_->CurrentColumn(index_);
    if (length < 0)
      throw RuntimeError(kBadArguments);
    return ReadBytes(*state_->database, state_->mdb, value, length);
  }

 private:
  std::shared_ptr<RecordsetState> state_;
  std::size_t index_;
};

class JetFields final : public ado::Fields {
 public:
  explicit JetFields(std::shared_ptr<RecordsetState> state) : state_(std::move(state)) {}

  std::unique_ptr<ado::Field> Item(std::string_view name) override {
    if (!state_->IsOpen())
      throw RuntimeError(kObjectClosed);
    for (std::size_t i = 0; i < state_->columns.size(); ++i) {
      if (EqualsIgnoringCase(state_->columns[i].name, name)) {
        return std::make_unique<JetField>(state_, i);
      }
    }
    throw RuntimeError(kItemNotFound);
  }

 private:
  std::shared_ptr<RecordsetState> state_;
};

class JetRecordset final : public ado::Recordset {
 public:
  JetRecordset() : state_(std::make_shared<RecordsetState>()), fields_(state_) {}

  void Open(std::string_view source, ado::Connection& activeConnection, int /*cursorType*/,
            int /*lockType*/, int /*options*/) override {
    if (state_->IsOpen())
      throw RuntimeError(kObjectOpen);
    auto* connection = dynamic_cast<JetConnection*>(&activeConnection);
    if (!connection || !connection->database())
      throw RuntimeError(kConnectionNotUsable);
    // The text goes to the parser as a C string; an embedded NUL would cut it short.
    if (source.find('\0') != std::string_view::npos) {
      throw RuntimeError("Invalid SQL statement: it contains a NUL character.");
    }
    RecordsetState& state = *state_;
    state.database = connection->database();
    try {
      Run(state, std::string(source));
    } catch (...) {
      state.Release();
      throw;
    }
  }

  ado::Fields& GetFields() override { return fields_; }

  void Close() override {
    if (!state_->IsOpen())
      throw RuntimeError(kObjectClosed);
    state_->Release();
  }

  ~JetRecordset() override { state_->Release(); }

 private:
  static void Run(RecordsetState& state, const std::string& query) {
    // The recordset reads through its own handle, so that its page buffers are its own.
    state.mdb = mdb_clone_handle(state.database->mdb);
    if (!state.mdb)
      throw RuntimeError("Out of memory.");
    state.sql = mdb_sql_init();
    if (!state.sql)
      throw RuntimeError("Out of memory.");
    state.sql->mdb = state.mdb;

    if (!mdb_sql_run_query(state.sql, query.c_str()) || !state.sql->cur_table) {
      const std::string message = mdb_sql_has_error(state.sql) ? mdb_sql_last_error(state.sql) : "";
      throw RuntimeError(message.empty() ? "Syntax error in query '" + query + "'."
                                         : message + ".");
    }
    MdbTableDef* table = state.sql->cur_table;
    // libmdbsql drops a condition on an unknown column silently, which would match every row.
    if (const char* name = UnknownColumn(table->sarg_tree)) {
      throw RuntimeError("No column '" + std::string(name) + "' in table '" + table->name +
                         "': the query cannot be run.");
    }
    // Nothing is bound: values are read from the page in place, and long values only when
    // asked for, a page at a time.
    for (unsigned int i = 0; i < table->num_cols; ++i) {
      auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
      column->bind_ptr = nullptr;
      column->len_ptr = nullptr;
    }
    for (unsigned int i = 0; i < state.sql->num_columns; ++i) {
      auto* selected = static_cast<MdbSQLColumn*>(g_ptr_array_index(state.sql->columns, i));
      ColumnValue value;
      value.name = selected->name;
      for (unsigned int c = 0; c < table->num_cols; ++c) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
        if (EqualsIgnoringCase(column->name, value.name))
          value.column = column;
      }
      if (!value.column)
        throw RuntimeError(kItemNotFound);
      state.columns.push_back(std::move(value));
    }
    CheckRows(*state.database, state.mdb, table);
    std::vector<LateCondition> late;
    TakeOutLateConditions(table->sarg_tree, true, late);
    while (mdb_sql_fetch_row(state.sql, table)) {
      bool passes = true;
      for (const LateCondition& condition : late) {
        passes = passes && Passes(*state.database, state.mdb, condition);
      }
      if (!passes)
        continue;
      for (ColumnValue& value : state.columns)
        TakeValue(*state.database, state.mdb, value);
      state.hasRow = true;
      break;
    }
  }

  // Tests a Currency or Decimal comparison on the row just fetched.
  static bool Passes(const Database& database, MdbHandle* mdb, const LateCondition& condition) {
    const MdbColumn* column = condition.column;
    const int start = column->cur_value_start;
    const int length = column->cur_value_len;
    if (condition.op == MDB_ISNULL)
      return length == 0;
    if (condition.op == MDB_NOTNULL)
      return length != 0;
    if (length == 0)
      return false;  // Null compares with nothing
    const int needed = column->col_type == MDB_MONEY ? 8 : 17;
    if (start < 0 || length < needed || start > mdb->fmt->pg_size - needed) {
      database.Damaged("a row lies outside its page");
    }
    char* text = column->col_type == MDB_MONEY
                     ? mdb_money_to_string(mdb, start)
                     : mdb_numeric_to_string(mdb, start, column->col_scale, column->col_prec);
    const std::optional<double> value = ParseNumber(text);
    g_free(text);
    if (!value)
      database.Damaged("a number cannot be read");
    double constant = 0;
    switch (condition.valueType) {
      case MDB_DOUBLE:
      case MDB_FLOAT:
        constant = condition.value.d;
        break;
      case MDB_INT:
      case MDB_LONGINT:
      case MDB_BYTE:
        constant = condition.value.i;
        break;
      default:
        throw RuntimeError("The column '" + condition.name +
                           "' holds numbers and cannot be compared with text.");
    }
    switch (condition.op) {
      case MDB_EQUAL:
        return *value == constant;
      case MDB_NEQ:
        return *value != constant;
      case MDB_GT:
        return *value > constant;
      case MDB_LT:
        return *value < constant;
      case MDB_GTEQ:
        return *value >= constant;
      case MDB_LTEQ:
        return *value <= constant;
      default:
        throw RuntimeError("The column '" + condition.name +
                           "' holds numbers and cannot be compared that way.");
    }
  }

  std::shared_ptr<RecordsetState> state_;
  JetFields fields_;
};

class JetProvider final : public ado::Provider {
 public:
  std::unique_ptr<ado::Connection> CreateConnection() override {
    return std::make_unique<JetConnection>();
  }
  std::unique_ptr<ado::Recordset> CreateRecordset() override {
    return std::make_unique<JetRecordset>();
  }
};

}  // namespace

std::unique_ptr<ado::Provider> MakeJetProvider() {
  return std::make_unique<JetProvider>();
}

}  // namespace resources
