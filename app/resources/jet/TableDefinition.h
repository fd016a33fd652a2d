#pragma once

#include <cstdint>

#include "Database.h"

namespace resources::jet {

// Checks a table's definition before libmdb reads it: its pages are table definition pages
// inside the file, chained without a loop, and together they have room for the entries that
// its counts of columns and indices promise. libmdb makes an entry for every counted column and
// index and reads on past the chain's end, so a count that no definition could hold would run
// it out of memory. A fault is reported as damage in `whose` definition.
void CheckTableDefinition(const Database& database, MdbHandle* mdb, std::uint32_t firstPage,
                          const char* whose);

}  // namespace resources::jet
