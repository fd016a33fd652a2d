/*
 * Builds the Jet connection string from a path and a password, passing each value through
 * QuoteConnectionValue, which quotes only the values that NeedsQuotes flags.
 */
#include "ResourceConnectionString.h"

namespace resources {
namespace {

bool IsBlank(char character) {
  return character == ' ' || character == '\t' || character == '\n' || character == '\r' ||
         character == '\v' || character == '\f';
}

bool NeedsQuotes(std::string_view value) {
  if (value.empty()) {
    return false;
  }
  // Any ";" or quote mark anywhere, or a blank at either end, needs quotes; an empty value is
  // returned empty, unquoted.
  return value.find_first_of(";\"'") != std::string_view::npos || IsBlank(value.front()) ||
         IsBlank(value.back());
}

}  // namespace

std::string QuoteConnectionValue(std::string_view value) {
  if (!NeedsQuotes(value)) {
    return std::string(value);
  }
  const bool hasDouble = value.find('"') != std::string_view::npos;
  const bool hasSingle = value.find('\'') != std::string_view::npos;
  std::string quoted;
  quoted.reserve(value.size() + 2);
  // A value holding only double quotes, as in a"b, becomes 'a"b' with nothing doubled.
  if (hasDouble && !hasSingle) {
    quoted += '\'';
    quoted += value;
    quoted += '\'';
    return quoted;
  }
  quoted += '"';
  for (const char character : value) {
    // A value holding both kinds, as in it's "x", has each double quote doubled, giving "it's
    // ""x""".
    if (character == '"') {
      quoted += '"';
    }
    quoted += character;
  }
  quoted += '"';
  return quoted;
}

std::string BuildConnectionString(std::string_view databasePath, std::string_view password) {
  std::string text = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";
  text += QuoteConnectionValue(databasePath);
  text += ";Persist Security Info=False;Jet OLEDB:Database Password = ";
  text += QuoteConnectionValue(password);
  return text;
}

}  // namespace resources
