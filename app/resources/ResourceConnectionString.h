#pragma once

#include <string>
#include <string_view>

namespace resources {

// The value of a connection-string key as OLE DB reads it back unchanged: a value that holds
// ";", a quote, or blanks at either end is enclosed in quotes (double quotes unless it holds
// one, then single quotes; a value holding both is put in double quotes with each inner double
// quote doubled). Every other value is returned as it is.
std::string QuoteConnectionValue(std::string_view value);

// The resource database's connection string: the Jet 4.0 provider, the database path, and the
// database password as the last key. The path and the password are each quoted as above, so
// that a directory or a password holding ";" or a quote is read back as written.
std::string BuildConnectionString(std::string_view databasePath, std::string_view password);

}  // namespace resources
