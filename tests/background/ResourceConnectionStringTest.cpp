// The connection string and the password setting over the credential store.

#include <gtest/gtest.h>

#include <map>

#include "platform/Error.h"
#include "resources/ResourceConnectionString.h"
#include "resources/StoredPasswordSetting.h"

namespace {

// Each case pairs a password setting with the text that BuildConnectionString must append after
// "Password = ". The name field labels the case in the test's output.
struct QuotingCase {
  const char* name;
  const char* setting;
  const char* joined;  // what follows "Password = "
};

// Lets GoogleTest print a failing parameter by its case name instead of as raw struct bytes.
void PrintTo(const QuotingCase& value, std::ostream* out) {
  *out << value.name;
}

class PasswordQuoting : public ::testing::TestWithParam<QuotingCase> {};

// Only the tail after "Password = " changes from case to case. The prefix, with its Data Source,
// is compared in full, so a setting such as the Semicolon case can only pass while it stays inside
// quotes.
TEST_P(PasswordQuoting, JoinsPlainSettingsAsTheyAreAndQuotesTheRestAsOleDbDoes) {
  EXPECT_EQ(resources::BuildConnectionString("/opt/ozkaldra/resources.rc", GetParam().setting),
            std::string("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/ozkaldra/"
                        "resources.rc;Persist Security Info=False;Jet OLEDB:Database Password = ") +
                GetParam().joined);
}

// The cases trace the quoting choice. A setting with no semicolon, no quote and no edge whitespace
// is joined bare, even "a b=c". A setting with a semicolon, a single quote, or leading or trailing
// whitespace is wrapped in double quotes. One holding only double quotes is wrapped in single
// quotes. One holding both kinds is wrapped in double quotes with each inner double quote doubled,
// so a'b"c becomes "a'b""c".
INSTANTIATE_TEST_SUITE_P(Settings, PasswordQuoting,
                         ::testing::Values(QuotingCase{"Plain", "abcdefghi", "abcdefghi"},
                                           QuotingCase{"Empty", "", ""},
                                           QuotingCase{"InnerBlankAndEquals", "a b=c", "a b=c"},
                                           QuotingCase{"Semicolon", "x;Data Source=/tmp/other",
                                                       "\"x;Data Source=/tmp/other\""},
                                           QuotingCase{"SingleQuote", "it's", "\"it's\""},
                                           QuotingCase{"DoubleQuote", "say \"hi\"", "'say \"hi\"'"},
                                           QuotingCase{"BothQuotes", "a'b\"c", "\"a'b\"\"c\""},
                                           QuotingCase{"LeadingBlank", " secret", "\" secret\""},
                                           QuotingCase{"TrailingTab", "secret\t", "\"secret\t\""},
                                           QuotingCase{"OnlyAQuote", "\"", "'\"'"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An in-memory CredentialStore keyed by (service, key). Clearing reachable makes Read throw
// RuntimeError, so the setting's failure path can be tested.
class MapStore final : public platform::CredentialStore {
 public:
  std::map<std::pair<std::string, std::string>, std::string> entries;
  bool reachable = true;

  std::optional<std::string> Read(std::string_view service, std::string_view key) override {
    if (!reachable) {
      throw platform::RuntimeError("The credential store cannot be reached");
    }
    const auto found = entries.find({std::string(service), std::string(key)});
    return found == entries.end() ? std::nullopt : std::optional(found->second);
  }
  void Write(std::string_view service, std::string_view key, std::string_view secret) override {
    entries[{std::string(service), std::string(key)}] = secret;
  }
  void Remove(std::string_view service, std::string_view key) override {
    entries.erase({std::string(service), std::string(key)});
  }
};

// The setting reads only one entry: the program's service with the key resources.rc. The entry
// under the key "other" is ignored. A missing entry reads as an empty password. A store that fails
// propagates RuntimeError instead of being taken as an empty password.
TEST(StoredPasswordSetting, ReadsTheEntryOfTheProgramAndTheDatabase) {
  MapStore store;
  resources::StoredPasswordSetting setting(store);
  EXPECT_EQ(setting.Read(), "");  // no entry: an empty password

  store.entries[{"ozKALDRA", "other"}] = "wrong";
  store.entries[{"ozKALDRA", "resources.rc"}] = "abcdefghi";
  EXPECT_EQ(setting.Read(), "abcdefghi");

  store.reachable = false;
  EXPECT_THROW(setting.Read(), platform::RuntimeError);
}

}  // namespace
