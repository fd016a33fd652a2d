/*
 * Checks ConnectionString::Parse and Find against key=value text in the OLE DB style. Keys match
 * without regard to case, blanks around keys and values are trimmed, empty segments are skipped,
 * and values in single or double quotes lose their quotes, with doubled quotes inside standing for
 * one. Text that is not a series of key=value pairs makes Parse throw RuntimeError.
 */
#include "ConnectionString.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Error.h"

namespace resources::jet {
namespace {

struct Case {
  const char* text;
  const char* key;
  std::optional<std::string> value;
};

TEST(ConnectionString, ParsesAsOleDbDoes) {
  // Find gives nullopt for a key that is absent, as the last case shows, but an empty string for a
  // key present with no value.
  const Case cases[] = {
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/resources.rc", "Data Source",
       "/x/resources.rc"},
      // The background step's own form: blanks around the last "=" are dropped.
      {"Provider=P;Data Source=/r.rc;Persist Security Info=False;"
       "Jet OLEDB:Database Password = secret",
       "Jet OLEDB:Database Password", "secret"},
      {"Jet OLEDB:Database Password = ", "Jet OLEDB:Database Password", ""},
      {"  data SOURCE  =  spaced value  ; ", "Data Source", "spaced value"},
      {"PROVIDER=x", "provider", "x"},
      {"Password=\"a;b=c\"", "Password", "a;b=c"},
      {"Password='it''s'", "Password", "it's"},
      {"Password=\"say \"\"hi\"\"\" ; Other=1", "Password", "say \"hi\""},
      {"Password=' padded '", "Password", " padded "},
      {";;A=1;;", "A", "1"},
      {"A=1", "B", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ConnectionString::Parse(c.text).Find(c.key), c.value);
  }
}

TEST(ConnectionString, RejectsWhatIsNotKeyValuePairs) {
  // Each text breaks a different rule: a key without "=", an empty key, an unclosed quote, text
  // after a closing quote, and a last segment with no "=".
  for (const char* text : {"Provider", "=value", "A=\"unclosed", "A='x' trailing", "A=1;junk"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ConnectionString::Parse(text), platform::RuntimeError);
  }
}

}  // namespace
}  // namespace resources::jet
