#include "Conditions.h"

#include <charconv>
#include <cstring>
#include <optional>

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

bool PassesLateCondition(const Database& database, MdbHandle* mdb, const LateCondition& condition) {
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
