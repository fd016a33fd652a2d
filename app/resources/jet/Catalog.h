#pragma once

#include "Database.h"

namespace resources::jet {

// Reads the catalog: the name, kind and definition page of each table, from MSysObjects.
// This does what mdb_read_catalog does except for reading each object's properties (the LvProp
// blobs): libmdb's parser of those loops without end on some damaged blobs, and the tables'
// properties are not needed to read their rows.
void ReadCatalog(Database& database);

}  // namespace resources::jet
