#pragma once

#include "Database.h"

namespace resources::jet {

// Checks the usage map of a table that libmdb has read, before libmdb walks the table's data
// pages through it: the map's row pointer in the table definition must name a row of a page
// inside the file, the row must lie inside its page, the map must be of a known kind and hold
// what that kind needs, and every page it names (its own bitmap pages and the data pages) must
// lie inside the file. The map libmdb copied must be those very bytes. Any fault is reported as
// damage in `whose` map. Together these keep libmdb's walk inside the file and strictly
// ascending, so that it can neither leave the file nor run in a loop.
void CheckUsageMap(const Database& database, MdbHandle* mdb, const MdbTableDef* table,
                   const char* whose);

}  // namespace resources::jet
