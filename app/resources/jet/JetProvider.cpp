/*
 * Implements the ado provider for Jet database files on top of libmdb and libmdbsql. A
 * JetConnection parses its connection string, checks the provider name and password against the
 * definition page, opens the file and reads its catalog, and only then keeps a shared Database. A
 * JetRecordset clones that database's handle, runs one SELECT through libmdbsql, checks the
 * table's usage map and rows, and stops at the first row that passes every condition. The
 * recordset, its Fields collection and every JetField share one RecordsetState, so releasing it
 * turns fields still held into closed ones. A connection must be opened before a recordset is
 * opened on it.
 */
#include "../JetProvider.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Catalog.h"
#include "ColumnValue.h"
#include "Conditions.h"
#include "ConnectionString.h"
#include "Database.h"
#include "DefinitionPage.h"
#include "Libmdb.h"
#include "RowCheck.h"
#include "Statement.h"
#include "UsageMap.h"
#include "platform/Error.h"

namespace resources {
namespace {

using jet::ColumnValue;
using jet::ConnectionString;
using jet::Database;
using jet::DefinitionPage;
using jet::LateCondition;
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

// Only 'A' to 'Z' are folded to lower case; every other byte, non-ASCII ones included, must match
// exactly, and strings of different lengths never match.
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

class JetConnection final : public ado::Connection {
 public:
  // The string is only stored here and parsed on Open, so a malformed string fails at Open, not
  // here.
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
    // A missing Provider key fails the same way as a wrong one, and the name is compared ignoring
    // case.
    if (!provider || !EqualsIgnoringCase(*provider, kJetProvider)) {
      throw RuntimeError(kProviderNotFound);
    }
    // A missing Data Source key gives an empty path, which the definition page reader and mdb_open
    // then receive as is.
    const std::string path = settings.Find("Data Source").value_or("");
    // This program's own reader takes the format, database key and password state from page 0,
    // independently of libmdb.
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
    // libmdb reads the file a second time; if its version or key differ from the page read above,
    // the file was altered between the two reads.
    const guint32 expectedVersion =
        page.format() == DefinitionPage::Format::kJet3 ? MDB_VER_JET3 : MDB_VER_JET4;
    if (mdb->f->jet_version != expectedVersion || mdb->f->db_key != page.databaseKey()) {
      database->Damaged("it changed while it was being opened");
    }
    // database_ is set only after every step has succeeded, so any throw in Open leaves the
    // connection closed and Open can be called again.
    jet::ReadCatalog(*database);
    database_ = std::move(database);
  }

  // Null until Open succeeds; recordsets copy this pointer, which keeps the Database alive while
  // they use it.
  std::shared_ptr<Database> database() const { return database_; }

 private:
  std::string connectionString_;
  std::shared_ptr<Database> database_;
};

// What a recordset and the fields handed out from it share, so that a field outliving its
// recordset fails cleanly instead of reaching freed memory.
struct RecordsetState {
  // Release on an already released state finds sql and mdb null and only clears the rest, so the
  // destructor may follow Close or a failed Open.
  ~RecordsetState() { Release(); }

  // At most one of mdb_sql_exit and mdb_close runs; the else branch covers a clone whose query
  // object was never created.
  void Release() {
    if (sql) {
      if (sql->cur_table) {
        // The tree is freed with this program's own routine, and the pointer is cleared before
        // mdb_sql_exit runs.
        jet::FreeConditions(sql->cur_table->sarg_tree);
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

  // A closed state is reported before a missing row; at() throws std::out_of_range for an index
  // past the columns.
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
  // True only when Run found a row that passes all conditions.
  bool hasRow = false;
  // One entry per selected column, in SELECT order, holding the single current row's values.
  std::vector<ColumnValue> columns;
};

class JetField final : public ado::Field {
 public:
  // The field holds the shared state rather than the recordset, so it can outlive the recordset
  // and then throws kObjectClosed.
  JetField(std::shared_ptr<RecordsetState> state, std::size_t index)
      : state_(std::move(state)), index_(index) {}

  std::int32_t ActualSize() override { return state_->CurrentColumn(index_).size; }

  // The current-record checks come first, so a closed recordset reports closed even for a negative
  // length; a length of zero is passed on.
  ado::Bytes GetChunk(std::int32_t length) override {
    ColumnValue& value = state_->CurrentColumn(index_);
    if (length < 0)
      throw RuntimeError(kBadArguments);
    return jet::ReadBytes(*state_->database, state_->mdb, value, length);
  }

 private:
  std::shared_ptr<RecordsetState> state_;
  std::size_t index_;
};

class JetFields final : public ado::Fields {
 public:
  explicit JetFields(std::shared_ptr<RecordsetState> state) : state_(std::move(state)) {}

  // Linear search ignoring ASCII case: when two columns share a name the first wins, and the field
  // then reads by position.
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
  // fields_ is declared after state_, so state_ already exists when fields_ copies it here.
  JetRecordset() : state_(std::make_shared<RecordsetState>()), fields_(state_) {}

  void Open(std::string_view source, ado::Connection& activeConnection, int /*cursorType*/,
            int /*lockType*/, int /*options*/) override {
    if (state_->IsOpen())
      throw RuntimeError(kObjectOpen);
    // A connection from another provider fails the cast and is treated like a closed one.
    auto* connection = dynamic_cast<JetConnection*>(&activeConnection);
    if (!connection || !connection->database())
      throw RuntimeError(kConnectionNotUsable);
    // The text goes to the parser as a C string; an embedded NUL would cut it short.
    if (source.find('\0') != std::string_view::npos) {
      throw RuntimeError("Invalid SQL statement: it contains a NUL character.");
    }
    // Refused text throws before any state is touched, so the recordset stays closed.
    jet::RequireSelectOfRows(source);
    RecordsetState& state = *state_;
    // Run reads through this database; on any throw Release drops it again, leaving the recordset
    // closed and able to be reopened.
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
      // libmdbsql's own message is used when it has one, with a period added; otherwise the query
      // is quoted in a generic syntax error.
      const std::string message = mdb_sql_has_error(state.sql) ? mdb_sql_last_error(state.sql) : "";
      throw RuntimeError(message.empty() ? "Syntax error in query '" + query + "'."
                                         : message + ".");
    }
    MdbTableDef* table = state.sql->cur_table;
    if (table->is_temp_table || !table->entry) {
      throw RuntimeError("The query '" + query + "' cannot be run: it reads no table.");
    }
    // libmdbsql drops a condition on an unknown column silently, which would match every row.
    if (const char* name = jet::UnknownColumn(table->sarg_tree)) {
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
    // Each selected name is matched to a table column ignoring case; if several match, the last in
    // table order is kept.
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
    // Both checks read the table's pages through the clone before the fetch does; CheckRows
    // rewinds the table when it ends, so the fetch starts at the first page.
    jet::CheckUsageMap(*state.database, state.mdb, table, "a table's");
    jet::CheckRows(*state.database, state.mdb, table);
    std::vector<LateCondition> late;
    // Conditions moved into late are tested by the loop below on each fetched row rather than by
    // libmdbsql's fetch.
    jet::TakeOutLateConditions(table->sarg_tree, true, late);
    jet::RequireTestableColumns(table->sarg_tree, table);
    // The loop stops at the first row that passes, so the recordset holds one row at most and
    // hasRow stays false when none passes.
    while (mdb_sql_fetch_row(state.sql, table)) {
      bool passes = true;
      for (const LateCondition& condition : late) {
        // && short-circuits, so after one failed condition the rest are not evaluated for that
        // row.
        passes = passes && jet::PassesLateCondition(*state.database, state.mdb, condition);
      }
      if (!passes)
        continue;
      for (ColumnValue& value : state.columns)
        jet::TakeValue(*state.database, state.mdb, value);
      state.hasRow = true;
      break;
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

// Each call returns a new provider, which has no state of its own.
std::unique_ptr<ado::Provider> MakeJetProvider() {
  return std::make_unique<JetProvider>();
}

}  // namespace resources
