#include "Conditions.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace resources::jet {
namespace {

using platform::RuntimeError;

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

bool IsComparison(int op) {
  return op == MDB_EQUAL || op == MDB_NEQ || op == MDB_GT || op == MDB_LT || op == MDB_GTEQ ||
         op == MDB_LTEQ;
}

// Text in the form Jet compares it: each character's case folded. Text that is not valid UTF-8
// is taken by its bytes: the folding would read past a character cut short at its end.
std::string Folded(const char* text) {
  if (!g_utf8_validate(text, -1, nullptr))
    return text;
  gchar* folded = g_utf8_casefold(text, -1);
  std::string result = folded ? folded : "";
  g_free(folded);
  return result;
}

// Tests a text comparison on the row just fetched, without regard to case as Jet compares text.
// Text that is not valid UTF-8 compares by its bytes.
bool PassesTextCondition(const Database& database, MdbHandle* mdb, const LateCondition& condition) {
  const MdbColumn* column = condition.column;
  const int start = column->cur_value_start;
  const int length = column->cur_value_len;
  if (length == 0)
    return false;  // Null compares with nothing
  if (start < 0 || length < 0 || start > mdb->fmt->pg_size || length > mdb->fmt->pg_size - start)
    database.Damaged("a row lies outside its page");
  // Each stored character becomes at most four bytes of UTF-8.
  std::vector<char> stored(static_cast<std::size_t>(length) * 4 + 1, '\0');
  mdb_unicode2ascii(mdb, reinterpret_cast<const char*>(mdb->pg_buf) + start,
                    static_cast<std::size_t>(length), stored.data(), stored.size());
  const int order = Folded(stored.data()).compare(condition.foldedText);
  switch (condition.op) {
    case MDB_EQUAL:
      return order == 0;
    case MDB_NEQ:
      return order != 0;
    case MDB_GT:
      return order > 0;
    case MDB_LT:
      return order < 0;
    case MDB_GTEQ:
      return order >= 0;
    default:
      return order <= 0;
  }
}

}  // namespace

void FreeConditions(MdbSargNode* node) {
  if (!node)
    return;
  FreeConditions(node->left);
  FreeConditions(node->right);
  if (mdb_is_relational_op(node->op))
    g_free(node->parent);
  g_free(node);
}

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

void TakeOutLateConditions(MdbSargNode* node, bool joinedByAnd, std::vector<LateCondition>& late) {
  if (!node)
    return;
  if (mdb_is_relational_op(node->op)) {
    MdbColumn* column = node->col;
    if (!column)
      return;
    const bool number = column->col_type == MDB_MONEY || column->col_type == MDB_NUMERIC;
    const bool text = column->col_type == MDB_TEXT;
    // libmdb's own pattern test without regard to case serves a LIKE, and an equality whose
    // text holds no wildcard, wherever they stand in the condition.
    if (text && (node->op == MDB_LIKE || (node->op == MDB_EQUAL && node->val_type == MDB_TEXT &&
                                          std::strpbrk(node->value.s, "%_") == nullptr))) {
      node->op = MDB_ILIKE;
      return;
    }
    if (!number && !(text && IsComparison(node->op)))
      return;
    if (!joinedByAnd) {
      throw RuntimeError(std::string("A condition on the ") +
                         (number ? "Currency or Decimal" : "text") + " column '" + column->name +
                         "' can only be joined to the others by AND.");
    }
    // A mismatch of kinds is refused before any row is read, so that it shows on every table.
    if (text && node->val_type != MDB_TEXT) {
      throw RuntimeError("The column '" + std::string(column->name) +
                         "' holds text and cannot be compared with a number.");
    }
    late.push_back({column->name, column, node->op, node->val_type, node->value,
                    text ? Folded(node->value.s) : std::string()});
    node->col = nullptr;
    node->op = MDB_EQUAL;
    node->value.i = 1;
    return;
  }
  const bool andHere = joinedByAnd && node->op == MDB_AND;
  TakeOutLateConditions(node->left, andHere, late);
  TakeOutLateConditions(node->right, andHere, late);
}

void RequireTestableColumns(const MdbSargNode* node, const MdbTableDef* table) {
  if (!node)
    return;
  if (mdb_is_relational_op(node->op) && node->col) {
    const MdbColumn* column = node->col;
    if (column->col_num < 0 || static_cast<unsigned int>(column->col_num) >= table->num_cols ||
        g_ptr_array_index(table->columns, column->col_num) != column) {
      throw RuntimeError("The condition on the column '" + std::string(column->name) +
                         "' cannot be tested: the table's columns are not numbered in order.");
    }
  }
  RequireTestableColumns(node->left, table);
  RequireTestableColumns(node->right, table);
}

bool PassesLateCondition(const Database& database, MdbHandle* mdb, const LateCondition& condition) {
  if (condition.column->col_type == MDB_TEXT)
    return PassesTextCondition(database, mdb, condition);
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

}  // namespace resources::jet
