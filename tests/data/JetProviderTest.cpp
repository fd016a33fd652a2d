/*
 * Tests the Jet provider end to end through the ado interfaces. The tests cover opening sample
 * databases with and without passwords, parsing connection strings, running queries, reading
 * values in chunks, and failing with an ADO-style description on damaged files, bad queries and
 * refused statements. Session bundles a provider, its connection and the latest recordset.
 * DescriptionOf turns a thrown RuntimeError into its text, OutputOf captures what reaches stdout
 * and stderr, and ExportHex and RunRcdump give reference values from mdb-export and the rcdump
 * tool. Tests using REQUIRE_SAMPLES skip when the samples are absent. The others build databases
 * with the OZK_MKRESOURCES tool in a scratch directory and change named bytes.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Ado.h"
#include "JetProvider.h"
#include "jet/LittleEndian.h"
#include "platform/Error.h"

namespace {

namespace fs = std::filesystem;

// The directory comes from the OZK_JET_SAMPLES macro. REQUIRE_SAMPLES takes the presence of
// nwind.mdb in it as the sign that all samples are there.
const fs::path kSamples = OZK_JET_SAMPLES;

// GTEST_SKIP returns from the test body, so a machine without the samples reports these tests as
// skipped instead of failed. The do/while(0) makes the macro a single statement.
#define REQUIRE_SAMPLES()                                                      \
  do {                                                                         \
    if (!fs::exists(kSamples / "nwind.mdb")) {                                 \
      GTEST_SKIP() << "the Jet sample files are not at " << kSamples.string(); \
    }                                                                          \
  } while (0)

// Produces the form with blanks around the password's "=" that the parser must trim; JetConnection
// relies on this to show that "password " still opens.
std::string ConnectionStringFor(const fs::path& file, const std::string& password) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file.string() +
         ";Persist Security Info=False;Jet OLEDB:Database Password = " + password;
}

// Member order matters: provider is initialised before connection, which it creates. Members are
// destroyed in reverse, so recordset goes first and provider last.
struct Session {
  std::unique_ptr<ado::Provider> provider = resources::MakeJetProvider();
  std::unique_ptr<ado::Connection> connection = provider->CreateConnection();
  std::unique_ptr<ado::Recordset> recordset;

  void Open(const std::string& connectionString) {
    connection->SetConnectionString(connectionString);
    connection->Open();
  }
  void Open(const fs::path& file, const std::string& password = "") {
    Open(ConnectionStringFor(file, password));
  }
  void Query(const std::string& query) {
    // Each Query replaces recordset with a new one on the shared connection. The old recordset is
    // destroyed at the assignment.
    recordset = provider->CreateRecordset();
    recordset->Open(query, *connection, ado::kOpenKeyset, ado::kLockOptimistic,
                    ado::kCmdUnspecified);
  }
  std::unique_ptr<ado::Field> Field(const std::string& name) {
    return recordset->GetFields().Item(name);
  }
  // The whole value in requests of `chunk` bytes, the field looked up anew for each.
  std::vector<std::uint8_t> Read(const std::string& name, std::int32_t chunk) {
    // The size is taken before the first chunk, and the loop stops at the first empty chunk. The
    // total must then equal that size. A 2500-byte value read with chunk 1000 arrives as 1000,
    // 1000 and 500, then an empty chunk.
    const std::int32_t size = Field(name)->ActualSize();
    std::vector<std::uint8_t> bytes;
    while (true) {
      // A fresh field lookup on each pass checks that the read position belongs to the row and
      // column, not to one field object.
      const ado::Bytes got = Field(name)->GetChunk(chunk);
      EXPECT_LE(got.size(), static_cast<std::size_t>(chunk));
      if (got.empty())
        break;
      bytes.insert(bytes.end(), got.begin(), got.end());
    }
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(size));
    return bytes;
  }
};

// Any other exception type propagates. The marker "(no error)" lets callers compare a success with
// a fixed string.
std::string DescriptionOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::RuntimeError& error) {
    return error.Description();
  }
  return "(no error)";
}

// What standard output and standard error receive while `action` runs.
std::string OutputOf(const std::function<void()>& action) {
  // Flushing before the redirect keeps earlier buffered output out of the capture. The flush after
  // the action keeps the action's own buffered output in it.
  std::fflush(stdout);
  std::fflush(stderr);
  std::FILE* capture = std::tmpfile();
  // Descriptors 1 and 2 are saved so they can be restored. Both point at the same temporary file
  // while the action runs, so the two streams end up in one string in the order they were written.
  const int savedOut = ::dup(1);
  const int savedErr = ::dup(2);
  ::dup2(::fileno(capture), 1);
  ::dup2(::fileno(capture), 2);
  action();
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(savedOut, 1);
  ::dup2(savedErr, 2);
  ::close(savedOut);
  ::close(savedErr);
  std::string text;
  // The file position is at the end after the writes, so it is rewound before the captured bytes
  // are read back.
  std::rewind(capture);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, capture)) > 0;)
    text.append(buffer, got);
  std::fclose(capture);
  return text;
}

// The whole value of `column` in the query's first row, or nothing when no row matches.
std::optional<std::vector<std::uint8_t>> FirstMatch(Session& session, const std::string& query,
                                                    const std::string& column) {
  session.Query(query);
  // Any error from ActualSize, not only a missing current row, is taken as "no match".
  if (DescriptionOf([&] { session.Field(column)->ActualSize(); }) != "(no error)")
    return std::nullopt;
  return session.Read(column, 1000);
}

// The four bytes are copied into an int32 in host byte order.
std::int32_t Le32(const std::vector<std::uint8_t>& bytes) {
  EXPECT_EQ(bytes.size(), 4u);
  std::int32_t value = 0;
  std::memcpy(&value, bytes.data(), 4);
  return value;
}

// The comparison is exact and case-sensitive, and every failure gives the same "Not a valid
// password." text. "password " opens only because the connection string's trailing blank is
// trimmed before the comparison.
TEST(JetConnection, OpensAProtectedDatabaseOnlyWithItsExactPassword) {
  REQUIRE_SAMPLES();
  const fs::path file = kSamples / "V2000_with-password.mdb";
  struct Case {
    const char* password;
    bool opens;
  };
  for (const Case& c : {Case{"password", true}, Case{"Password", false}, Case{"", false},
                        Case{"wrong", false}, Case{"password ", true} /* blanks dropped */}) {
    SCOPED_TRACE(c.password);
    Session session;
    const std::string description = DescriptionOf([&] { session.Open(file, c.password); });
    if (c.opens) {
      EXPECT_EQ(description, "(no error)");
    } else {
      EXPECT_EQ(description, "Not a valid password.");
    }
  }
}

// A database without a password opens whatever the setting says, including "password".
TEST(JetConnection, OpensADatabaseWithoutPasswordWithAnySetting) {
  REQUIRE_SAMPLES();
  for (const char* password : {"", "x", "password"}) {
    SCOPED_TRACE(password);
    Session session;
    session.Open(kSamples / "V2000_no-password.mdb", password);
    session.Query("select * from Table1 where ID=3");
    EXPECT_EQ(Le32(session.Read("ID", 1000)), 3);
  }
}

// Lower-case keys and provider names, blanks around "=" and ";", quoted values and a trailing ";"
// must all give the same connection.
TEST(JetConnection, TakesTheConnectionStringAsOleDbParsesIt) {
  REQUIRE_SAMPLES();
  const std::string file = (kSamples / "V2000_with-password.mdb").string();
  for (const std::string& text : {
           "provider = microsoft.jet.oledb.4.0 ; data source = " + file +
               " ; JET OLEDB:DATABASE PASSWORD=password",
           "Provider='Microsoft.Jet.OLEDB.4.0';Data Source=\"" + file +
               "\";Jet OLEDB:Database Password=\"password\";",
       }) {
    SCOPED_TRACE(text);
    Session session;
    EXPECT_NO_THROW(session.Open(text));
  }
}

// A connection string with no Provider key, and one naming a provider other than Jet 4.0, both
// fail with the same "cannot be found" text.
TEST(JetConnection, NamesAMissingOrOtherProvider) {
  REQUIRE_SAMPLES();
  const std::string file = (kSamples / "V2000_no-password.mdb").string();
  for (const std::string& text :
       {"Data Source=" + file, "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + file,
        "Provider=Microsoft.Jet.OLEDB.3.51;Data Source=" + file}) {
    Session session;
    EXPECT_EQ(DescriptionOf([&] { session.Open(text); }),
              "Provider cannot be found. It may not be properly installed.");
  }
}

// The first block reads a Jet 3 file. F is read in chunks of 3, so its 8-byte double arrives as 3,
// 3 and 2 bytes. The second block reads the encoded sample and looks columns up by names in a
// different case.
TEST(JetRecordset, ReadsRowsOfJet3AndOfEncodedPages) {
  REQUIRE_SAMPLES();
  {
    Session session;
    session.Open(kSamples / "V1997_no-password.mdb");
    session.Query("select * from Table1 where C=2");
    EXPECT_EQ(Le32(session.Read("E", 1000)), 333333333);
    const auto f = session.Read("F", 3);
    double value = 0;
    ASSERT_EQ(f.size(), sizeof value);
    std::memcpy(&value, f.data(), sizeof value);
    EXPECT_DOUBLE_EQ(value, 444.555);
  }
  {
    Session session;
    session.Open(kSamples / "db-enc.mdb");
    session.Query("SELECT * FROM Table1 WHERE ID=2");
    EXPECT_EQ(Le32(session.Read("col2", 1000)), 42);
    const auto text = session.Read("COL1", 1000);  // names match without regard to case
    EXPECT_NE(std::string(text.begin(), text.end()).find("world"), std::string::npos);
  }
}

// The second query matches no row, so reading a field fails with the BOF/EOF text instead of
// giving an empty value.
TEST(JetRecordset, RunsTheBackgroundStepsQueryAsWritten) {
  REQUIRE_SAMPLES();
  Session session;
  session.Open(kSamples / "V2000_no-password.mdb");
  session.Query("Select * FROM Table1 WHERE Data='Two' and ID=2");
  EXPECT_EQ(Le32(session.Read("ID", 1000)), 2);
  session.Query("Select * FROM Table1 WHERE Data='Two' and ID=3");
  EXPECT_EQ(DescriptionOf([&] { session.Field("ID")->ActualSize(); }),
            "Either BOF or EOF is True, or the current record has been deleted. Requested "
            "operation requires a current record.");
}

// The last case requires only that some error occurs: an empty string is found in any description.
TEST(JetRecordset, FailsWithADescriptionForBadQueriesAndNames) {
  REQUIRE_SAMPLES();
  Session session;
  session.Open(kSamples / "V2000_no-password.mdb");
  struct Case {
    const char* query;
    const char* inDescription;
  };
  for (const Case& c :
       {Case{"select * from Nope", "Nope"}, Case{"select * from Table1 where Nope=1", "Nope"},
        Case{"select * from Table1 where ID=1 and Nope='x'", "Nope"},
        Case{"select Nope from Table1", ""}}) {
    SCOPED_TRACE(c.query);
    const std::string description = DescriptionOf([&] { session.Query(c.query); });
    EXPECT_NE(description, "(no error)");
    EXPECT_NE(description.find(c.inDescription), std::string::npos) << description;
  }
  // Opening a recordset with all columns succeeds; only the lookup of the unknown name fails, with
  // the collection text.
  session.Query("select * from Table1");
  EXPECT_EQ(DescriptionOf([&] { session.Field("Nope"); }),
            "Item cannot be found in the collection corresponding to the requested name or "
            "ordinal.");
}

// libmdbsql's parser leaks on text it cannot parse; this case runs under its own leak
// suppression (see CMakeLists.txt).
TEST(JetRecordsetParser, FailsForTextItCannotParse) {
  REQUIRE_SAMPLES();
  Session session;
  session.Open(kSamples / "V2000_no-password.mdb");
  for (const char* query :
       {"selec * from Table1", "select * from", "", "select * from Table1 where (ID=1"}) {
    SCOPED_TRACE(query);
    // libmdbsql reports the syntax error on its own too; that must not reach the streams.
    std::string description;
    // The query must still fail, and the captured output must stay empty, so the parser's own
    // error printing is kept off both streams.
    EXPECT_EQ(OutputOf([&] { description = DescriptionOf([&] { session.Query(query); }); }), "");
    EXPECT_NE(description, "(no error)");
  }
  // Length 22 covers "select * from Table1" (20 characters), the NUL and the "x". Text after a NUL
  // must therefore make the query fail instead of being cut off at the NUL.
  EXPECT_NE(DescriptionOf([&] { session.Query(std::string("select * from Table1\0x", 22)); }),
            "(no error)");
}

// The whole value is read once for reference, then read again from a fresh query in mixed pieces.
TEST(JetField, GetChunkKeepsItsPlacePerRowAndColumn) {
  REQUIRE_SAMPLES();
  Session session;
  session.Open(kSamples / "nwind.mdb");
  session.Query("select * from Categories where CategoryID=2");
  const auto whole = session.Read("Picture", 1000);
  session.Query("select * from Categories where CategoryID=2");
  // One field object and fields looked up anew share the position.
  auto kept = session.Field("Picture");
  std::vector<std::uint8_t> pieces;
  // Odd lengths use a fresh lookup and even lengths use kept, both moving one shared position.
  // Zero-length requests return nothing and move nothing. The nonzero lengths consume 1 + 999 +
  // 4095 + 4097 = 9192 bytes, so the picture must be longer than that for every piece to come back
  // full.
  for (std::int32_t length : {0, 1, 999, 0, 4095, 4097}) {
    const ado::Bytes got =
        length % 2 ? session.Field("Picture")->GetChunk(length) : kept->GetChunk(length);
    EXPECT_EQ(got.size(), static_cast<std::size_t>(length));
    pieces.insert(pieces.end(), got.begin(), got.end());
  }
  // Another column's reading does not move this one's position.
  session.Read("Icon_17", 100);
  // A request far larger than the rest returns exactly what remains.
  const ado::Bytes rest = kept->GetChunk(1 << 30);
  pieces.insert(pieces.end(), rest.begin(), rest.end());
  EXPECT_EQ(pieces, whole);
  // After the end, further requests return empty instead of failing.
  EXPECT_TRUE(kept->GetChunk(1000).empty());
  EXPECT_EQ(DescriptionOf([&] { kept->GetChunk(-1); }),
            "Arguments are of the wrong type, are out of acceptable range, or are in conflict "
            "with one another.");
  // Once the recordset is closed, the kept field and new lookups both fail with the closed-object
  // text.
  session.recordset->Close();
  EXPECT_EQ(DescriptionOf([&] { kept->ActualSize(); }),
            "Operation is not allowed when the object is closed.");
  EXPECT_EQ(DescriptionOf([&] { session.Field("Picture"); }),
            "Operation is not allowed when the object is closed.");
  // Releasing the connection before a field it handed out leaves the field failing cleanly.
  session.Query("select * from Categories where CategoryID=3");
  // The recordset and then the connection are released while orphan still lives. Its next read
  // must fail with the closed-object text.
  auto orphan = session.Field("Picture");
  session.recordset.reset();
  session.connection.reset();
  EXPECT_EQ(DescriptionOf([&] { orphan->GetChunk(10); }),
            "Operation is not allowed when the object is closed.");
}

// A Null reads as size 0 with no bytes, the same as an empty value in ReadBackWhatTheWriterStored.
TEST(JetField, NullValueHasSizeZeroAndNoBytes) {
  REQUIRE_SAMPLES();
  Session session;
  session.Open(kSamples / "nwind.mdb");
  // Employees' Region is Null for the employees outside the USA.
  session.Query("select * from Employees where EmployeeID=5");
  EXPECT_EQ(session.Field("Region")->ActualSize(), 0);
  EXPECT_TRUE(session.Field("Region")->GetChunk(10).empty());
}

// mdb-export's hex of each row's value of `column`, by the row's key.
std::map<std::string, std::string> ExportHex(const fs::path& file, const std::string& table,
                                             const std::string& key, const std::string& column) {
  // Binary columns come out as hex. The multi-character field and row separators let split cut the
  // text apart. Errors are discarded. If popen fails, the text stays empty and so does the map.
  const std::string command =
      "mdb-export -b hex -d '<|>' -R '<#>' '" + file.string() + "' '" + table + "' 2>/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string text;
  if (pipe) {
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      text.append(buffer, got);
    ::pclose(pipe);
  }
  // Gives one more part than there are separators. A trailing row separator therefore yields a
  // last empty row, which the field-count check below skips.
  auto split = [](const std::string& s, const std::string& by) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = s.find(by, start)) != std::string::npos; start = at + by.size()) {
      parts.push_back(s.substr(start, at - start));
    }
    parts.push_back(s.substr(start));
    return parts;
  };
  std::map<std::string, std::string> values;
  const auto rows = split(text, "<#>");
  if (rows.empty())
    return values;
  const auto header = split(rows[0], "<|>");
  // Positions of the key and value columns, taken from the header row.
  const auto keyAt = std::find(header.begin(), header.end(), key) - header.begin();
  const auto columnAt = std::find(header.begin(), header.end(), column) - header.begin();
  for (std::size_t r = 1; r < rows.size(); ++r) {
    auto fields = split(rows[r], "<|>");
    if (fields.size() != header.size())
      continue;
    std::string hex = fields[static_cast<std::size_t>(columnAt)];
    // Strips the quotes mdb-export may put around a value.
    if (hex.size() >= 2 && hex.front() == '"')
      hex = hex.substr(1, hex.size() - 2);
    values[fields[static_cast<std::size_t>(keyAt)]] = hex;
  }
  return values;
}

// Two upper-case digits per byte: {0x0A, 0xFF} gives "0AFF".
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (std::uint8_t b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// Runs rcdump with one empty line on its input and its errors discarded, and returns its raw
// output bytes. status receives pclose's wait status, so 0 means it exited normally with code 0.
std::vector<std::uint8_t> RunRcdump(const fs::path& file, const std::string& query,
                                    const std::string& column, int* status) {
  const std::string command = "echo | '" + std::string(OZK_RCDUMP) + "' '" + file.string() +
                              "' \"" + query + "\" '" + column + "' 2>/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::vector<std::uint8_t> out;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.insert(out.end(), buffer, buffer + got);
  *status = ::pclose(pipe);
  return out;
}

// For every row mdb-export lists, the rcdump output and a Read at each chunk size must give the
// same hex. The check for at least 8 rows keeps an empty export from making the loop pass without
// testing anything.
TEST(JetLongValues, EqualWhatMdbExportGivesThroughRcdumpAndInOddChunks) {
  REQUIRE_SAMPLES();
  const fs::path file = kSamples / "nwind.mdb";
  struct Source {
    const char* table;
    const char* key;
    const char* column;
  };
  for (const Source& s : {Source{"Categories", "CategoryID", "Picture"},
                          Source{"Employees", "EmployeeID", "Photo"}}) {
    const auto expected = ExportHex(file, s.table, s.key, s.column);
    // ASSERT inside the loop ends the whole test at the first table with too few rows.
    ASSERT_GE(expected.size(), 8u) << "mdb-export gave no rows for " << s.table;
    Session session;
    session.Open(file);
    for (const auto& [key, hex] : expected) {
      SCOPED_TRACE(std::string(s.table) + " " + key);
      const std::string query =
          std::string("select * from ") + s.table + " where " + s.key + "=" + key;
      int status = -1;
      EXPECT_EQ(Hex(RunRcdump(file, query, s.column, &status)), hex);
      EXPECT_EQ(status, 0);
      for (std::int32_t chunk : {1, 7, 333, 4093, 100000}) {
        session.Query(query);
        EXPECT_EQ(Hex(session.Read(s.column, chunk)), hex) << "chunk " << chunk;
      }
    }
  }
}

// The protected file opened with no password, and an unknown column, must each leave no output and
// a nonzero status.
TEST(Rcdump, WritesNothingOnFailure) {
  REQUIRE_SAMPLES();
  int status = 0;
  EXPECT_TRUE(RunRcdump(kSamples / "V2000_with-password.mdb", "select * from Table1", "ID", &status)
                  .empty());
  EXPECT_NE(status, 0);
  EXPECT_TRUE(
      RunRcdump(kSamples / "nwind.mdb", "select * from Categories", "Nope", &status).empty());
  EXPECT_NE(status, 0);
}

// Files that are not sound databases, made in a scratch directory.
class BadInputs : public ::testing::Test {
 protected:
  // The directory name carries the process id, so concurrent runs of the binary do not share
  // files. TearDown removes it after each test.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ozk-bad-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Returns the path so a case can be built inline from a write.
  fs::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static std::vector<std::uint8_t> Load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

TEST_F(BadInputs, EachFailsWithAClearDescriptionAndNoCrash) {
  REQUIRE_SAMPLES();
  const auto good = Load(kSamples / "V2000_no-password.mdb");
  const auto jet3 = Load(kSamples / "V1997_no-password.mdb");
  // A fixed seed makes the noise bytes the same on every run.
  std::mt19937 random(20240601);
  std::vector<std::uint8_t> noise(good.size());
  for (auto& b : noise)
    b = static_cast<std::uint8_t>(random());
  auto later = good;
  later[0x14] = 0x02;
  // Zeroes all of page 2 in each format: bytes 8192 to 12287 of the 4096-byte file, and 4096 to
  // 6143 of the Jet 3 file.
  auto zeroedCatalog = good;
  std::fill(zeroedCatalog.begin() + 2 * 4096, zeroedCatalog.begin() + 3 * 4096, 0);
  auto zeroedCatalog3 = jet3;
  std::fill(zeroedCatalog3.begin() + 2 * 2048, zeroedCatalog3.begin() + 3 * 2048, 0);
  auto noisyCatalog = good;
  // Keeps the first 64 bytes of page 2 and fills the rest with noise.
  for (std::size_t i = 2 * 4096 + 64; i < 3 * 4096; ++i)
    noisyCatalog[i] = static_cast<std::uint8_t>(random());
  // Valid signature and format, the rest noise: libmdb reads a nonsense catalog.
  auto noisyBody = noise;
  std::copy(good.begin(), good.begin() + 4096, noisyBody.begin());
  std::vector<std::uint8_t> text(5000, 'x');

  struct Case {
    const char* what;
    fs::path path;
    const char* inDescription;
  };
  // Each case names a substring the description must contain. An empty string leaves only the
  // checks that an error occurred and that its text is not empty.
  const Case cases[] = {
      {"missing", dir_ / "absent.mdb", "Could not find file"},
      {"directory", dir_, "directory"},
      {"empty", Write("empty.mdb", {}), "Unrecognized database format"},
      {"truncated in page 0", Write("cut0.mdb", {good.begin(), good.begin() + 1000}), "damaged"},
      {"truncated in the header", Write("cut00.mdb", {good.begin(), good.begin() + 100}),
       "Unrecognized database format"},
      {"truncated mid page", Write("cut1.mdb", {good.begin(), good.begin() + 3 * 4096 + 17}),
       "damaged"},
      {"truncated to two pages", Write("cut2.mdb", {good.begin(), good.begin() + 2 * 4096}),
       "damaged"},
      {"not Jet", Write("text.mdb", text), "Unrecognized database format"},
      {"later format", Write("later.mdb", later), "Unrecognized database format"},
      {"random bytes", Write("noise.mdb", noise), "Unrecognized database format"},
      {"zeroed catalog", Write("zero.mdb", zeroedCatalog), ""},
      {"zeroed catalog, Jet 3", Write("zero3.mdb", zeroedCatalog3), ""},
      {"noisy catalog", Write("noisycat.mdb", noisyCatalog), ""},
      {"noisy body", Write("noisybody.mdb", noisyBody), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session session;
    const std::string description = DescriptionOf([&] {
      // The session opens with a password so that the last check can require that no description
      // ever includes it.
      session.Open(c.path, "secret-pw");
      session.Query("select * from Table1 where ID=1");
      session.Read("Data", 1000);
    });
    EXPECT_NE(description, "(no error)");
    EXPECT_FALSE(description.empty());
    EXPECT_NE(description.find(c.inDescription), std::string::npos) << description;
    EXPECT_EQ(description.find("secret-pw"), std::string::npos) << description;
  }
}

// A data page of the background step's table whose rows were wiped: libmdb 1.0 would crash
// testing the query's condition on them.
TEST_F(BadInputs, WipedRowsFailCleanly) {
  // Builds a file with two one-value entries, BG800 and BG1024, each holding the three bytes
  // "vvv".
  std::ofstream(dir_ / "v") << "vvv";
  const std::string command = std::string("'") + OZK_MKRESOURCES + "' '" +
                              (dir_ / "r.rc").string() + "' BG800:1:'" + (dir_ / "v").string() +
                              "' BG1024:1:'" + (dir_ / "v").string() + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto bytes = Load(dir_ / "r.rc");
  bool wiped = false;
  // Scans every whole page from page 3 on. A partial page at the end is left out by the (page + 1)
  // * 4096 bound.
  for (std::size_t page = 3; (page + 1) * 4096 <= bytes.size(); ++page) {
    std::uint8_t* p = bytes.data() + page * 4096;
    // Data pages of user tables: owned by a table definition after the catalog's (page 2).
    const std::size_t owner = p[4] | p[5] << 8 | p[6] << 16 | static_cast<std::size_t>(p[7]) << 24;
    // Keeps only pages with type byte 0x01 whose owner lies past page 2, inside the file, and has
    // type byte 0x02.
    if (p[0] != 0x01 || owner <= 2 || (owner + 1) * 4096 > bytes.size() ||
        bytes[owner * 4096] != 0x02) {
      continue;
    }
    // The row count is at 0x0c and the row offsets at 0x0e, two bytes each, using their low 13
    // bits. Everything from the lowest row start to the page end is zeroed, leaving the header and
    // offset table intact. With rows at 4059 and 4020, bytes 4020 to 4095 become zero.
    const int rows = p[0x0c] | p[0x0d] << 8;
    int lowest = 4096;
    for (int row = 0; row < rows; ++row)
      lowest = std::min(lowest, (p[0x0e + 2 * row] | p[0x0f + 2 * row] << 8) & 0x1FFF);
    std::fill(p + lowest, p + 4096, 0);
    // The wipe counts only if some page had rows. Otherwise the assertion below stops the test.
    wiped = wiped || rows > 0;
  }
  ASSERT_TRUE(wiped) << "no data page found";
  Session session;
  session.Open(Write("wiped.rc", bytes));
  const std::string description = DescriptionOf(
      [&] { session.Query("Select * FROM Images WHERE ParamName='BG800' and ParamType=1"); });
  EXPECT_NE(description.find("damaged"), std::string::npos) << description;
}

}  // namespace

namespace {

// Each numeric column type is tested with a condition. FirstMatch gives no value when nothing
// matches.
TEST(JetRecordset, SelectsOnEveryNumericColumnType) {
  REQUIRE_SAMPLES();
  Session session;
  session.Open(kSamples / "V1997_no-password.mdb");
  // Row 2 of Table1: A "abcdefg", C 2 (Byte), D 222 (Integer), E 333333333 (Long),
  // F 444.555 (Double), H 3.5 (Currency); row 1 holds zeros.
  struct Case {
    const char* condition;
    std::int32_t e;  // E of the first matching row, or -1 for none
  };
  const Case cases[] = {
      {"C=2", 333333333},   {"D=222", 333333333}, {"E=333333333", 333333333},
      {"F>444", 333333333}, {"H=3.5", 333333333}, {"H>1 and C=2", 333333333},
      {"H=0", 0},           {"H=7", -1},          {"A='abcdefg'", 333333333},
      {"C=2 and H=0", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    const auto e =
        FirstMatch(session, std::string("Select * FROM Table1 WHERE ") + c.condition, "E");
    // -1 stands for no matching row, as the Case field describes.
    EXPECT_EQ(e ? Le32(*e) : -1, c.e);
  }
  // A Currency test that libmdb would have to make inside an OR is refused, not ignored.
  EXPECT_NE(DescriptionOf([&] { session.Query("Select * FROM Table1 WHERE H=7 or C=9"); }),
            "(no error)");
}

// Values of the background step's table in every size class: in the row, on one long value
// page, chained over several; Null and empty. Written by the project's Jet writer.
TEST(JetLongValues, ReadBackWhatTheWriterStored) {
  // Scratch directory per process id, removed at the end of the test.
  const fs::path dir = fs::temp_directory_path() / ("ozk-lv-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::mt19937 random(7);
  // The sizes fall on either side of 1000 and 4096, and up to 70001.
  const std::vector<std::size_t> sizes = {1, 999, 1000, 2500, 3000, 4000, 4096, 9000, 70001};
  std::vector<std::vector<std::uint8_t>> values;
  std::string command = std::string("'") + OZK_MKRESOURCES + "' '" + (dir / "r.rc").string() +
                        "' --password-file '" + (dir / "pw").string() + "'";
  // The password file holds "ninechars". Opening with "Ninechars" below must fail, so the writer's
  // password is compared with regard to case.
  std::ofstream(dir / "pw") << "ninechars";
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    std::vector<std::uint8_t> bytes(sizes[i]);
    for (auto& b : bytes)
      b = static_cast<std::uint8_t>(random());
    const fs::path source = dir / ("v" + std::to_string(i));
    std::ofstream(source, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    command += " BG" + std::to_string(i) + ":1:'" + source.string() + "'";
    values.push_back(std::move(bytes));
  }
  // NULLED and EMPTY are written as a Null and as an empty value.
  command += " NULLED:1:null EMPTY:1:empty >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  Session session;
  EXPECT_EQ(DescriptionOf([&] { session.Open(dir / "r.rc", "Ninechars"); }),
            "Not a valid password.");
  session.Open(dir / "r.rc", "ninechars");
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    const std::string query =
        "Select * FROM Images WHERE ParamName='BG" + std::to_string(i) + "' and ParamType=1";
    // Each chunk size gets a fresh query, so every read starts at byte 0.
    for (std::int32_t chunk : {1000, 1, 4097}) {
      session.Query(query);
      EXPECT_EQ(session.Field("ParamValue")->ActualSize(), static_cast<std::int32_t>(sizes[i]));
      EXPECT_EQ(session.Read("ParamValue", chunk), values[i]) << "chunk " << chunk;
    }
  }
  for (const char* name : {"NULLED", "EMPTY"}) {
    SCOPED_TRACE(name);
    session.Query(std::string("Select * FROM Images WHERE ParamName='") + name + "'");
    EXPECT_EQ(session.Field("ParamValue")->ActualSize(), 0);
    // A zero-length and a 1000-byte request both come back empty for Null and for empty values.
    EXPECT_TRUE(session.Field("ParamValue")->GetChunk(0).empty());
    EXPECT_TRUE(session.Field("ParamValue")->GetChunk(1000).empty());
  }
  fs::remove_all(dir);
}

}  // namespace

namespace {

// The condition matches only the BG800 entry, the value kept in its row.
constexpr const char* kStepQuery = "Select * FROM Images WHERE ParamName='BG800' and ParamType=1";

// The database the writer makes of two pictures, one kept in its row and one chained over two
// long value pages, as bytes, for damaging. Pages: 2 the catalog's definition, 6 the Images
// table's definition, 9 its data page, 10 and on its long values.
std::vector<std::uint8_t> WriterDatabase(const fs::path& dir,
                                         const std::string& passwordFile = "") {
  // The page layout the constants below assume rests on these two sizes: 300 bytes stays in the
  // row, and 6000 spans two long value pages. Other sizes move rows and pages.
  std::vector<std::uint8_t> small(300), large(6000);
  std::mt19937 random(11);
  for (auto* value : {&small, &large}) {
    for (auto& b : *value)
      b = static_cast<std::uint8_t>(random());
  }
  std::ofstream(dir / "small", std::ios::binary)
      .write(reinterpret_cast<const char*>(small.data()), static_cast<std::streamsize>(300));
  std::ofstream(dir / "large", std::ios::binary)
      .write(reinterpret_cast<const char*>(large.data()), static_cast<std::streamsize>(6000));
  const fs::path file = dir / "writer.rc";
  std::string command = std::string("'") + OZK_MKRESOURCES + "' '" + file.string() + "'";
  if (!passwordFile.empty())
    command += " --password-file '" + passwordFile + "'";
  command += " BG800:1:'" + (dir / "small").string() + "' BG1024:1:'" + (dir / "large").string() +
             "' >/dev/null";
  // EXPECT instead of ASSERT, because the helper returns a value. A failed command leaves a short
  // or empty vector, which the size assertion in the damage test reports.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each absolute offset below is a page number times kPage plus the byte within the page.
constexpr std::size_t kPage = 4096;
constexpr std::size_t kCatalogDefinition = 2 * kPage;
constexpr std::size_t kImagesDefinition = 6 * kPage;
// Where a Jet 4 table definition keeps its counts of logical and of real indices.
constexpr std::size_t kIndexCount = 47;
constexpr std::size_t kRealIndexCount = 51;
// Where a Jet 4 table definition keeps the row pointer of its usage map: row, then page.
constexpr std::size_t kUsageMapPointer = 55;
// The usage maps are rows of page 7: the row offsets, and the Images table's map (row 2): its
// kind, its first page, then its bitmap.
constexpr std::size_t kMapRows = 7 * kPage + 14;
// The map's bitmap starts at byte 5, after the kind byte and the four-byte first page. With first
// page 0, byte 6 holding 0x02 sets bit 9, which is page 9. 0x01 at byte 7 adds page 16.
constexpr std::size_t kImagesMap = 7 * kPage + 3889;
// The BG800 row on the Images data page (page 9), 37 bytes: the column count, ParamType,
// ParamName, ParamValue's long value header, then from byte 28 on the offsets of the three
// variable-length columns' ends and starts (backwards), their count and the null mask.
constexpr std::size_t kBg800Row = 9 * kPage + 4059;
// The catalog's first row (page 8), 73 bytes, whose variable-length column offsets run
// backwards from byte 68: 32, 44, 44, ...
constexpr std::size_t kCatalogRow = 8 * kPage + 4023;
// The long value pages of the BG1024 value's chain.
constexpr std::size_t kLongValuePages[] = {10, 11};

// Files the writer made, each damaged by a stated change of bytes, and what reading them with
// the background step's query gives: never a crash, always a description of the fault.
TEST_F(BadInputs, WriterFilesWithAStatedByteChangeFailCleanly) {
  const auto good = WriterDatabase(dir_);
  // Every assertion here confirms an offset the cases depend on. A change in the writer's layout
  // then stops the test with a message instead of damaging the wrong bytes.
  ASSERT_EQ(good.size(), 13 * kPage);
  ASSERT_EQ(good[kImagesDefinition], 0x02) << "page 6 is not a table definition";
  ASSERT_EQ(good[kImagesDefinition + kUsageMapPointer], 2) << "the Images map is not row 2";
  ASSERT_EQ(good[kImagesMap + 6], 0x02) << "the Images map does not name page 9";
  ASSERT_EQ(good[kBg800Row + 32], 6) << "the BG800 row is not where it was";
  ASSERT_EQ(good[kImagesDefinition + 124], 9) << "the Images columns are not where they were";
  ASSERT_EQ(good[kImagesDefinition + 93], 1) << "the second column is not number 1";
  ASSERT_EQ(resources::jet::Le32(&good[kImagesDefinition + kIndexCount]), 0u)
      << "Images has indices";
  ASSERT_EQ(resources::jet::Le32(&good[kImagesDefinition + 4]), 0u)
      << "Images' definition is chained";
  ASSERT_EQ(good[kCatalogRow + 64], 44) << "the catalog's first row is not where it was";
  for (const std::size_t page : kLongValuePages) {
    ASSERT_EQ(std::string(good.begin() + page * kPage + 4, good.begin() + page * kPage + 8), "LVAL")
        << "page " << page << " is not a long value page";
  }
  struct Change {
    std::size_t at;
    std::vector<std::uint8_t> bytes;
  };
  struct Case {
    const char* what;
    std::vector<Change> changes;
    std::size_t cutTo;  // 0: not cut
    const char* inDescription;
  };
  // Each case gives byte changes to copy over a fresh copy of the good file, an optional length to
  // cut it to, and a substring the description must contain.
  const Case cases[] = {
      // clang-format off
      {"catalog's usage map row 0xD0", {{kCatalogDefinition + kUsageMapPointer, {0xD0}}}, 0,
       "its catalog's usage map"},
      {"Images' usage map row 0xD0", {{kImagesDefinition + kUsageMapPointer, {0xD0}}}, 0,
       "a table's usage map"},
      {"catalog's usage map on page 0x7FFFFF",
       {{kCatalogDefinition + kUsageMapPointer + 1, {0xFF, 0xFF, 0x7F}}}, 0,
       "is damaged: its catalog"},
      {"Images' usage map on page 0", {{kImagesDefinition + kUsageMapPointer + 1, {0, 0, 0}}}, 0,
       "a table's usage map"},
      {"Images' map of unknown kind 7", {{kImagesMap, {0x07}}}, 0, "of an unknown kind"},
      {"Images' map starting at page 0x7FFF0000", {{kImagesMap + 1, {0x00, 0x00, 0xFF, 0x7F}}},
       0, "it names a page the file lacks"},
      {"Images' map naming page 16 too", {{kImagesMap + 7, {0x01}}}, 0,
       "it names a page the file lacks"},
      {"Images' map row flagged deleted", {{kMapRows + 2 * 2 + 1, {0x4F}}}, 0, "its row"},
      // Found by fuzzing: libmdb tested the text condition on a negative length.
      {"BG800 row's ParamName starting after its end", {{kBg800Row + 32, {0x20}}}, 0,
       "a row's column offsets are out of order"},
      // Found by fuzzing: libmdb tested the condition on a column the rows do not hold.
      {"Images' column definitions overwritten with \"Z\\0select\"",
       {{kImagesDefinition + 117, {'Z', 0, 's', 'e', 'l', 'e', 'c', 't'}}}, 0,
       "a row lacks columns of its table"},
      {"catalog's first row with its second text column starting after the next",
       {{kCatalogRow + 64, {0x54, 0x00}}}, 0, "a row's column offsets are out of order"},
      // Found by fuzzing: libmdb looked the value up by the column's number and read outside.
      {"Images' second column numbered 5", {{kImagesDefinition + 93, {5}}}, 0,
       "cannot be tested: the table's columns are not numbered in order"},
      {"BG800 row counting 9 variable columns", {{kBg800Row + 34, {0x09}}}, 0,
       "a row counts more variable columns than columns"},
      // Found by fuzzing: libmdb made an entry for each of 1.95 billion indices.
      {"Images' definition counting 0x746F6E20 indices",
       {{kImagesDefinition + kIndexCount, {0x20, 0x6E, 0x6F, 0x74}}}, 0,
       "a table's definition counts more columns and indices than it holds"},
      {"Images' definition counting 0x0FFFFFFF real indices",
       {{kImagesDefinition + kRealIndexCount, {0xFF, 0xFF, 0xFF, 0x0F}}}, 0,
       "a table's definition counts more columns and indices than it holds"},
      {"catalog's definition counting 0x0FFFFFFF indices",
       {{kCatalogDefinition + kIndexCount, {0xFF, 0xFF, 0xFF, 0x0F}}}, 0,
       "its catalog's definition counts more columns and indices than it holds"},
      {"Images' definition chained to a data page", {{kImagesDefinition + 4, {9}}}, 0,
       "a table's definition is not on a table definition page"},
      {"cut before the Images data page", {}, 9 * kPage,
       "a table's usage map is unsound: it names a page the file lacks"},
      {"cut before the long values", {}, 10 * kPage, "is damaged"},
      // A wiped page has no rows: libmdb would hand over its zeros as the value's bytes.
      {"long value page 10 wiped", {{kLongValuePages[0] * kPage, std::vector<std::uint8_t>(kPage)}},
       0, "a long value's pages are missing"},
      {"long value page 11 wiped", {{kLongValuePages[1] * kPage, std::vector<std::uint8_t>(kPage)}},
       0, "a long value's pages are missing"},
      {"long value page 11 not marked LVAL", {{kLongValuePages[1] * kPage + 4, {'X'}}}, 0,
       "a long value's pages are missing"},
      // clang-format on
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = good;
    // The changes are applied first; a cut then drops everything from cutTo on, including any
    // change past it.
    for (const Change& change : c.changes)
      std::copy(change.bytes.begin(), change.bytes.end(), bytes.begin() + change.at);
    if (c.cutTo)
      bytes.resize(c.cutTo);
    const fs::path file = Write("damaged.rc", bytes);
    Session session;
    const std::string description = DescriptionOf([&] {
      session.Open(file);
      session.Query(kStepQuery);
      // Both values are read so that damage reached only through BG1024's long value chain is also
      // met. The first RuntimeError ends the lambda.
      session.Read("ParamValue", 1000);
      session.Query("Select * FROM Images WHERE ParamName='BG1024' and ParamType=1");
      session.Read("ParamValue", 1000);
    });
    EXPECT_NE(description.find(c.inDescription), std::string::npos) << description;
  }
}

// The Jet 3 sample with its catalog's usage map pointer moved to row 0xD0.
TEST_F(BadInputs, Jet3CatalogWithABadUsageMapRowFailsAsDamaged) {
  // Moves the Jet 3 catalog's usage map pointer to row 0xD0 of page 0. Opening must already fail.
  REQUIRE_SAMPLES();
  auto bytes = Load(kSamples / "V1997_no-password.mdb");
  // The catalog's usage map pointer at offset 35 of page 2: row 0, page 6.
  ASSERT_EQ(bytes[0x1023], 0x00);
  ASSERT_EQ(bytes[0x1024], 0x06);
  bytes[0x1023] = 0xD0;
  bytes[0x1024] = 0x00;
  Session session;
  const std::string description = DescriptionOf([&] { session.Open(Write("j3.mdb", bytes)); });
  EXPECT_NE(description.find("its catalog's usage map is unsound"), std::string::npos)
      << description;
}

// Statements libmdbsql would answer from a table of its own making, or by acting on the
// connection, are refused before they run; the connection stays usable.
TEST_F(BadInputs, StatementsThatReadNoTableAreRefused) {
  // Only the file writer.rc is needed, so the returned bytes are dropped.
  WriterDatabase(dir_);
  Session session;
  session.Open(dir_ / "writer.rc");
  // Covers list, describe, count, connect and disconnect statements in either case, with leading
  // blanks, and a bare table name and a query in parentheses. Each must be refused with "cannot be
  // run".
  for (const char* query :
       {"LIST TABLES", "list tables", "DESCRIBE TABLE Images", "  describe table Images",
        "select count(*) from Images", "SELECT COUNT (*) FROM Images WHERE ParamType=1",
        "CONNECT TO writer.rc", "DISCONNECT", "Images", "(Select * FROM Images)"}) {
    SCOPED_TRACE(query);
    const std::string description = DescriptionOf([&] { session.Query(query); });
    EXPECT_NE(description.find("cannot be run"), std::string::npos) << description;
  }
  // After all the refusals, the same session still runs the step's query and reads the 300-byte
  // value.
  session.Query(kStepQuery);
  EXPECT_EQ(session.Read("ParamValue", 1000).size(), 300u);
  // A word that only looks like one of them, inside a string, is no statement.
  session.Query("Select * FROM Images WHERE ParamName='count(' or ParamType=1");
  EXPECT_EQ(session.Read("ParamValue", 1000).size(), 300u);
}

// Text compares as Jet compares it, without regard to case, in every kind of comparison.
TEST_F(BadInputs, TextConditionsIgnoreCase) {
  WriterDatabase(dir_);
  Session session;
  session.Open(dir_ / "writer.rc");
  struct Case {
    const char* condition;
    std::int32_t size;  // of the first matching row's ParamValue, or -1 for none
  };
  // BG1024 gives 6000 and BG800 gives 300. Text order goes by character, so "bg800" sorts after
  // "bg1024" ('8' after '1'). That is why the ">'bg1024'" case gives 300 and "<='bg1023'" matches
  // neither name.
  const Case cases[] = {
      {"ParamName='BG1024' and ParamType=1", 6000},
      {"ParamName='bg1024' and ParamType=1", 6000},
      {"ParamName='bG800' and ParamType=1", 300},
      {"ParamName='bg8000'", -1},
      {"ParamName='bg' or ParamName='BG1024'", 6000},
      {"ParamName like 'bg10%'", 6000},
      {"ParamName<>'bg800'", 6000},
      {"ParamName>'bg1024' and ParamType=1", 300},
      {"ParamName<'bg800' and ParamName>='BG1024'", 6000},
      {"ParamName<='bg1023'", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    const auto value =
        FirstMatch(session, std::string("Select * FROM Images WHERE ") + c.condition, "ParamValue");
    EXPECT_EQ(value ? static_cast<std::int32_t>(value->size()) : -1, c.size);
  }
  // A comparison with regard to order that OR joins cannot be tested row by row: refused.
  EXPECT_NE(DescriptionOf([&] {
              // An ordered comparison joined by OR must be refused with the AND message instead of
              // being run.
              session.Query("Select * FROM Images WHERE ParamName>'a' or ParamType=2");
            }).find("only be joined to the others by AND"),
            std::string::npos);
  // A text column compared with a number must be refused with its own message.
  EXPECT_NE(DescriptionOf([&] {
              session.Query("Select * FROM Images WHERE ParamName=1");
            }).find("cannot be compared with a number"),
            std::string::npos);
}

// Jet 3 text also compares without regard to case: 'ABCDEFG' finds the row holding "abcdefg".
TEST(JetRecordset, Jet3TextConditionsIgnoreCase) {
  REQUIRE_SAMPLES();
  Session session;
  session.Open(kSamples / "V1997_no-password.mdb");
  session.Query("select * from Table1 where A='ABCDEFG'");
  EXPECT_EQ(Le32(session.Read("E", 1000)), 333333333);
}

// libmdb and libmdbsql print warnings of their own on damaged files and bad queries; the layer
// reports every failure itself, so nothing of theirs may reach the program's streams.
TEST_F(BadInputs, NothingReachesStandardOutputOrError) {
  // Each damaged copy changes one kind of thing: the Images usage map pointer, a cut at page 10,
  // the Images definition's type byte, or the catalog's first row.
  const auto good = WriterDatabase(dir_);
  auto badMap = good;
  badMap[kImagesDefinition + kUsageMapPointer] = 0xD0;
  auto cut = good;
  cut.resize(10 * kPage);
  auto badDefinition = good;
  badDefinition[kImagesDefinition] = 0x07;
  auto badCatalogRow = good;
  badCatalogRow[kCatalogRow + 64] = 0x54;
  struct Case {
    const char* what;
    fs::path file;
    const char* query;
  };
  const Case cases[] = {
      {"unknown table", dir_ / "writer.rc", "Select * FROM Nope"},
      {"bad usage map", Write("map.rc", badMap), kStepQuery},
      {"cut file", Write("cut.rc", cut), "Select * FROM Images WHERE ParamName='BG1024'"},
      {"bad table definition", Write("def.rc", badDefinition), kStepQuery},
      {"bad catalog row", Write("row.rc", badCatalogRow), kStepQuery},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string description;
    const std::string output = OutputOf([&] {
      description = DescriptionOf([&] {
        Session session;
        session.Open(c.file);
        session.Query(c.query);
        session.Read("ParamValue", 1000);
      });
    });
    EXPECT_NE(description, "(no error)");
    // Every case must fail, yet leave the captured output empty.
    EXPECT_EQ(output, "");
  }
}

}  // namespace
