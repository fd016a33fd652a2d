#pragma once

#include <string>
#include <vector>

#include "Database.h"

namespace resources::jet {

// libmdbsql leaves the query's condition tree on the table, where freeing the table does not
// reach it; a comparison node keeps its column name in `parent`.
void FreeConditions(MdbSargNode* node);

// The first name in the condition that names no column of the table, or null.
const char* UnknownColumn(const MdbSargNode* node);

// A comparison that libmdb cannot test as Jet does, which the layer tests on each row itself:
// one on a Currency or Decimal column (libmdb lets every row pass), and one on a text column
// (libmdb compares text with regard to case, Jet without).
struct LateCondition {
  std::string name;
  MdbColumn* column;
  int op;
  unsigned char valueType;
  MdbAny value;
  std::string foldedText;  // a text constant as it is compared, folded once for every row
};

// Takes the comparisons libmdb cannot test out of the condition tree, leaving a condition that
// is always true in their place. That is sound only where AND alone joins them to the rest.
void TakeOutLateConditions(MdbSargNode* node, bool joinedByAnd, std::vector<LateCondition>& late);

// libmdb looks a condition's column up among the row's values by the column's number, as if
// that were its place in the table: throws platform::RuntimeError for a condition left to
// libmdb on a column for which it is not, so that no other column's value is tested instead.
void RequireTestableColumns(const MdbSargNode* node, const MdbTableDef* table);

// Tests a late condition on the row just fetched.
bool PassesLateCondition(const Database& database, MdbHandle* mdb, const LateCondition& condition);

}  // namespace resources::jet
