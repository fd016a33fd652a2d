#pragma once

#include <string_view>

namespace resources::jet {

// Refuses, before libmdbsql sees it, a query that is not a SELECT of rows from a table: its
// meta statements (LIST TABLES, DESCRIBE TABLE, CONNECT TO, DISCONNECT) and a COUNT(*), which
// it answers from a temporary table of its own or by acting on the connection. Throws
// platform::RuntimeError with a description naming what was refused.
void RequireSelectOfRows(std::string_view query);

}  // namespace resources::jet
