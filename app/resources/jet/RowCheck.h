#pragma once

#include "Database.h"

namespace resources::jet {

// Checks every row of the table's data pages before libmdb splits one into columns: each live
// row must lie inside its page, hold its column count and null mask, and count at least as
// many columns as the table has. libmdb 1.0 reads outside the row, or through an
// unset pointer, for rows that fail these.
void CheckRows(const Database& database, MdbHandle* mdb, MdbTableDef* table);

}  // namespace resources::jet
