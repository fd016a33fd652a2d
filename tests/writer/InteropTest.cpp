// Databases from the writer read back through readers this project did not write: mdbtools'
// command-line tools and the npm package mdb-reader under node.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <sstream>

#include "JetWriter.h"

// POSIX does not require a header to declare environ; passing it to posix_spawnp gives each child
// this process's environment, PATH included.
extern char** environ;

namespace fs = std::filesystem;
using jetwriter::ImageRow;
using jetwriter::Options;
using jetwriter::TypeColumn;

namespace {

using Bytes = std::vector<std::uint8_t>;

// What a child printed and how it ended; status stays -1 when the child could not start or did not
// exit normally.
struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program (found on PATH) without a shell and collects what it prints.
Output RunProgram(const std::vector<std::string>& args) {
  int outPipe[2];
  int errPipe[2];
  // If a pipe cannot be made, the default Output comes back: status -1 and nothing printed.
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child the write ends become standard output and error, and the read ends are closed so
  // that only this process holds them.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  // posix_spawnp takes a null-terminated array of mutable pointers; the strings stay owned by
  // args, which outlives the call.
  std::vector<char*> argv;
  for (const auto& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The p variant searches PATH for argv[0], so callers can pass bare program names such as
  // "node".
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write ends; otherwise the reads below would never see end of file after
  // the child exits.
  close(outPipe[1]);
  close(errPipe[1]);
  Output result;
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    result.err = "cannot start " + args[0];
    return result;
  }
  // stderr is small; read stdout to its end first, then stderr.
  char buffer[1 << 16];
  ssize_t n = 0;
  while ((n = read(outPipe[0], buffer, sizeof buffer)) > 0) {
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  while ((n = read(errPipe[0], buffer, sizeof buffer)) > 0) {
    result.err.append(buffer, static_cast<std::size_t>(n));
  }
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal also gives -1, so any caller's check for status 0 fails.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool OnPath(const std::string& program) {
  // command -v is a shell builtin, so it runs under sh, which exits 0 only when the name resolves.
  return RunProgram({"sh", "-c", "command -v " + program}).status == 0;
}

// Deterministic bytes for a seed: each 64-bit word of mt19937_64 is laid out low byte first, and
// the last word is cut short. Size 10 takes two words, 8 bytes from the first and 2 from the
// second. Different seeds give values that cannot be mistaken for one another.
Bytes Pattern(std::size_t size, unsigned seed) {
  std::mt19937_64 random(seed);
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t word = random();
    for (std::size_t k = 0; k < 8 && i + k < size; ++k) {
      bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
  }
  return bytes;
}

// Lowercase hex of the SHA-256, the form compared with what mdb-reader's script prints.
std::string Sha256(const Bytes& bytes) {
  return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<qsizetype>(bytes.size())),
                                  QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

// One database to write: its rows in order, the writer's options, and how much of it mdb-reader
// can be asked to read.
struct Fixture {
  std::string label;
  std::vector<ImageRow> rows;
  Options options;
  // mdb-reader reads a long value's length as 24 bits: it cannot read values of 16 MiB or more.
  bool valuesTooLargeForMdbReader = false;
};

ImageRow Row(std::string name, std::string type, std::optional<Bytes> value) {
  return ImageRow{std::move(name), std::move(type), std::move(value)};
}

// Fixtures are made one at a time, when their test runs: the largest hold 65 MB of values.
struct FixtureMaker {
  // Also names the test instance, so it must be unique and made of letters and digits only.
  const char* label;
  // Captureless lambdas convert to this plain function pointer.
  void (*make)(Fixture&);
};

const FixtureMaker kFixtures[] = {
    {"EachKindOfValue",
     [](Fixture& f) {
       // Each value gets its own seed, so no two share a pattern.
       unsigned seed = 1;
       for (const std::size_t size :
            {1, 64, 65, 1000, 4080, 4081, 3 * 4076, 3 * 4076 + 1, 100000}) {
         std::string name = "V";
         name += std::to_string(size);
         f.rows.push_back(Row(name, "1", Pattern(size, seed++)));
       }
       // Null, zero-length and one-byte values, a name outside ASCII, both ends of the 32-bit type
       // range and a 255-character name.
       f.rows.push_back(Row("NullValue", "1", std::nullopt));
       f.rows.push_back(Row("EmptyValue", "1", Bytes{}));
       f.rows.push_back(Row("Hintergrund Ä€ 画像", "-7", Pattern(10, seed++)));
       f.rows.push_back(Row("MaxType", "2147483647", Pattern(5000, seed++)));
       f.rows.push_back(Row("MinType", "-2147483648", Bytes{0}));
       f.rows.push_back(Row(std::string(255, 'n'), "0", Pattern(64, seed++)));
     }},
    {"Password",
     [](Fixture& f) {
       f.options.password = "password";
       f.rows = {Row("BG800", "1", Pattern(2500, 11)), Row("BG1024", "1", Pattern(40, 12))};
     }},
    {"TwentyCharacterPassword",
     [](Fixture& f) {
       f.options.password = "qwertyuiopasdfghjklz";
       f.rows = {Row("BG1024", "1", Pattern(70000, 13))};
     }},
    {"UnicodePassword",
     [](Fixture& f) {
       f.options.password = "Pässwörd€";
       f.rows = {Row("BG800", "1", Pattern(100, 14))};
     }},
    {"IntegerType",
     [](Fixture& f) {
       f.options.typeColumn = TypeColumn::Integer;
       // Low and High are the ends of the 16-bit range, stored with a Null and an empty value.
       f.rows = {Row("BG800", "1", Pattern(3000, 21)), Row("Low", "-32768", std::nullopt),
                 Row("High", "32767", Bytes{})};
     }},
    {"DoubleType",
     [](Fixture& f) {
       f.options.typeColumn = TypeColumn::Double;
       f.rows = {Row("BG800", "1", Pattern(999, 31)), Row("Half", "0.5", std::nullopt),
                 Row("Large", "-2.5e10", Bytes{})};
     }},
    {"TextType",
     [](Fixture& f) {
       f.options.typeColumn = TypeColumn::Text;
       f.rows = {Row("BG800", "1", Pattern(999, 41)), Row("Word", "one", std::nullopt),
                 Row("Blank", "", Bytes{})};
     }},
    {"NoRows", [](Fixture&) {}},
    // More data pages than one inline page map covers.
    {"ManyRows",
     [](Fixture& f) {
       for (unsigned i = 0; i < 4000; ++i) {
         std::string name = std::to_string(i);
         // Each name is its number padded with 'r' to 255 characters, so names are unique and rows
         // wide; types cycle through 0, 1 and 2, and value sizes through 0 to 69.
         name.resize(255, 'r');
         f.rows.push_back(Row(name, std::to_string(i % 3), Pattern(i % 70, i)));
       }
     }},
    // Rows so small that a page would hold more than the 255 a row number can count.
    {"TinyRows",
     [](Fixture& f) {
       f.options.typeColumn = TypeColumn::Integer;
       for (int i = 0; i < 600; ++i) {
         f.rows.push_back(Row("", std::to_string(i), std::nullopt));
       }
     }},
    // The largest value mdb-reader can read, over more long-value pages than an inline map
    // covers.
    {"ValueJustUnder16MiB",
     [](Fixture& f) { f.rows = {Row("BG1024", "1", Pattern((1u << 24) - 1, 51))}; }},
    // The largest value that the background step accepts, and the smallest it refuses.
    {"LargestValues",
     [](Fixture& f) {
       f.options.password = "abcdefghi";
       f.rows = {Row("BG800", "1", Pattern(32767999, 61)),
                 Row("BG1024", "1", Pattern(32768000, 62))};
       f.valuesTooLargeForMdbReader = true;
     }},
};

Fixture MakeFixture(std::size_t index) {
  // Only label is set here; rows, options and the flag start at their defaults before make fills
  // them.
  Fixture f{kFixtures[index].label};
  kFixtures[index].make(f);
  return f;
}

std::string SchemaType(TypeColumn column) {
  // LongInteger breaks out to the final return, which also covers any value outside the four.
  switch (column) {
    case TypeColumn::Integer:
      return "Integer";
    case TypeColumn::Double:
      return "Double";
    case TypeColumn::Text:
      return "Text (255)";
    case TypeColumn::LongInteger:
      break;
  }
  return "Long Integer";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// Two digits per byte, in either case: "0aFF" gives 0x0A, 0xFF. An odd length or any non-hex
// character gives nullopt, and an empty string gives no bytes.
std::optional<Bytes> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) {
    return std::nullopt;
  }
  Bytes bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int hi = HexDigit(hex[2 * i]);
    const int lo = HexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      return std::nullopt;
    }
    bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return bytes;
}

// The ParamType value as each reader prints it: mdb-export's text, mdb-reader's JSON.
// mdb-export prints an empty text like a Null one, and a Double without an exponent.
bool SameExportedType(const ImageRow& row, TypeColumn column, const std::string& exported) {
  // A non-empty text comes back in double quotes, so one is expected as "one".
  if (column == TypeColumn::Text) {
    return exported == (row.type.empty() ? "" : "\"" + row.type + "\"");
  }
  if (column == TypeColumn::Double) {
    // Doubles are compared as numbers, so -2.5e10 printed as -25000000000 still matches; the empty
    // check keeps stod away from an empty field.
    return !exported.empty() && std::stod(exported) == std::stod(row.type);
  }
  // Integer kinds go through stoll and back, so the expected text is the plain decimal form.
  return exported == std::to_string(std::stoll(row.type));
}

QJsonValue JsonType(const ImageRow& row, TypeColumn column) {
  if (column == TypeColumn::Text) {
    return QString::fromStdString(row.type);
  }
  // Any other type is a JSON number, which QJsonValue holds as a double; every type in the
  // fixtures is exact there, 2147483647 included.
  return std::stod(row.type);
}

void CheckMdbtools(const Fixture& f, const fs::path& file) {
  const Output version = RunProgram({"mdb-ver", file.string()});
  // mdb-ver reports the file format, and the writer is expected to produce Jet 4.
  EXPECT_EQ("JET4\n", version.out) << version.err;

  const Output tables = RunProgram({"mdb-tables", "-1", file.string()});
  EXPECT_EQ("Images\n", tables.out) << tables.err;
  // -S adds the system tables, which are expected in exactly this order ahead of Images.
  const Output all = RunProgram({"mdb-tables", "-S", "-1", file.string()});
  EXPECT_EQ("MSysObjects\nMSysACEs\nMSysQueries\nMSysRelationships\nImages\n", all.out) << all.err;
  const Output queries = RunProgram({"mdb-queries", file.string()});
  EXPECT_EQ(0, queries.status);
  EXPECT_EQ("", queries.err);

  const Output schema = RunProgram({"mdb-schema", file.string()});
  ASSERT_EQ(0, schema.status) << schema.err;
  // Matches one column line of the CREATE TABLE: the bracketed name, then the rest of the line
  // without a trailing comma; the lookahead leaves the newline for the next match to start on.
  const std::regex columnLine(R"(\n\s*\[(\w+)\]\s+([^\n]*?),?\s*(?=\n))");
  std::vector<std::pair<std::string, std::string>> columns;
  const std::size_t create = schema.out.find("CREATE TABLE [Images]");
  ASSERT_NE(std::string::npos, create) << schema.out;
  // Only the Images table's body is searched, from its CREATE TABLE up to the first ");" after it.
  const std::string body = schema.out.substr(create, schema.out.find(");", create) - create);
  for (std::sregex_iterator it(body.begin(), body.end(), columnLine), end; it != end; ++it) {
    columns.emplace_back((*it)[1], (*it)[2]);
  }
  const std::vector<std::pair<std::string, std::string>> expectedColumns = {
      {"ParamName", "Text (255)"},
      {"ParamType", SchemaType(f.options.typeColumn)},
      {"ParamValue", "OLE (255)"}};
  EXPECT_EQ(expectedColumns, columns) << body;

  // -b hex prints binary values as hex, and -d | separates the fields.
  const Output exported =
      RunProgram({"mdb-export", "-b", "hex", "-d", "|", file.string(), "Images"});
  ASSERT_EQ(0, exported.status) << exported.err;
  std::istringstream lines(exported.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ("ParamName|ParamType|ParamValue", line);
  std::size_t index = 0;
  while (std::getline(lines, line)) {
    ASSERT_LT(index, f.rows.size()) << "more rows than written";
    const ImageRow& row = f.rows[index];
    // Fields are split at the first two bars, and the value is whatever follows the second; no
    // fixture name or type contains a bar.
    const std::size_t bar1 = line.find('|');
    const std::size_t bar2 = line.find('|', bar1 + 1);
    ASSERT_NE(std::string::npos, bar2) << line.substr(0, 200);
    // mdb-export prints an empty text like a Null one.
    const std::string name = row.name.empty() ? "" : "\"" + row.name + "\"";
    EXPECT_EQ(name, line.substr(0, bar1)) << "row " << index;
    const std::string type = line.substr(bar1 + 1, bar2 - bar1 - 1);
    EXPECT_TRUE(SameExportedType(row, f.options.typeColumn, type))
        << "row " << index << ": ParamType " << row.type << " exported as " << type;
    const std::string_view value = std::string_view(line).substr(bar2 + 1);
    // A Null value is an empty field; any other value, even an empty one, is quoted hex, so ""
    // stands for zero bytes and is unquoted before decoding.
    if (!row.value) {
      EXPECT_EQ("", value) << "row " << index << " should be Null";
    } else {
      ASSERT_GE(value.size(), 2u) << "row " << index;
      const std::optional<Bytes> bytes = FromHex(value.substr(1, value.size() - 2));
      ASSERT_TRUE(bytes.has_value()) << "row " << index;
      EXPECT_EQ(row.value->size(), bytes->size()) << "row " << index;
      EXPECT_TRUE(*bytes == *row.value) << "row " << index << ": bytes differ";
    }
    ++index;
  }
  // Also fails when fewer rows came back than were written.
  EXPECT_EQ(f.rows.size(), index);
}

void CheckMdbReader(const Fixture& f, const fs::path& file) {
  // OZK_INTEROP_DIR holds both the node script and the node_modules it runs with.
  const fs::path script = fs::path(OZK_INTEROP_DIR) / "mdb-read.mjs";
  std::vector<std::string> args = {"node", script.string(), file.string()};
  if (f.valuesTooLargeForMdbReader) {
    // For values over mdb-reader's limit, only the name and type columns of Images are requested.
    args.insert(args.end(), {"Images", "--columns", "ParamName,ParamType"});
  }
  const Output read = RunProgram(args);
  ASSERT_EQ(0, read.status) << read.err;
  const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(read.out)).object();

  if (f.options.password.empty()) {
    // Without a password the JSON holds null; a set password must come back unchanged, Unicode
    // included.
    EXPECT_TRUE(json["password"].isNull()) << read.out.substr(0, 200);
  } else {
    EXPECT_EQ(f.options.password, json["password"].toString().toStdString());
  }
  EXPECT_EQ(QJsonArray{"Images"}, json["tables"].toArray());
  EXPECT_EQ((QJsonArray{"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships"}),
            json["systemTables"].toArray());

  const QJsonArray columns = json["columns"].toArray();
  ASSERT_EQ(3, columns.size());
  const char* typeName[] = {"long", "integer", "double", "text"};
  EXPECT_EQ("ParamName", columns[0]["name"].toString());
  EXPECT_EQ("text", columns[0]["type"].toString());
  EXPECT_EQ("ParamType", columns[1]["name"].toString());
  // Indexed by the enum's underlying value, so this array must follow TypeColumn's declared order.
  EXPECT_EQ(typeName[static_cast<int>(f.options.typeColumn)], columns[1]["type"].toString());
  EXPECT_EQ("ParamValue", columns[2]["name"].toString());
  EXPECT_EQ("ole", columns[2]["type"].toString());
  EXPECT_EQ(static_cast<qsizetype>(f.rows.size()), json["rowCount"].toInteger());

  const QJsonArray rows = json["rows"].toArray();
  ASSERT_EQ(static_cast<qsizetype>(f.rows.size()), rows.size());
  for (std::size_t i = 0; i < f.rows.size(); ++i) {
    const ImageRow& expected = f.rows[i];
    const QJsonObject row = rows[static_cast<qsizetype>(i)].toObject();
    EXPECT_EQ(expected.name, row["ParamName"].toString().toStdString()) << "row " << i;
    EXPECT_EQ(JsonType(expected, f.options.typeColumn), row["ParamType"]) << "row " << i;
    // Oversized rows still have their name and type checked, since those were read.
    if (f.valuesTooLargeForMdbReader) {
      continue;
    }
    if (!expected.value) {
      EXPECT_TRUE(row["ParamValue"].isNull()) << "row " << i;
    } else {
      // The script reports each value as its size and SHA-256 rather than its bytes.
      EXPECT_EQ(static_cast<qint64>(expected.value->size()), row["ParamValue"]["size"].toInteger())
          << "row " << i;
      EXPECT_EQ(Sha256(*expected.value), row["ParamValue"]["sha256"].toString().toStdString())
          << "row " << i;
    }
  }
}

// This project's own reader, `rcdump FILE QUERY COLUMN` with the password on standard input,
// runs the background step's query for each row it can name plainly.
void CheckRcdump(const Fixture& f, const fs::path& file, const std::string& rcdump) {
  // A row is queried only when its name and type can be pasted into the SQL as they are: names of
  // 1 to 64 letters or digits, types of unsigned digits with an optional fraction. So "-7",
  // "-2.5e10", empty names and ManyRows' 255-character names are skipped.
  const std::regex plainName("[A-Za-z0-9]{1,64}");
  const std::regex plainNumber("[0-9]{1,10}(\\.[0-9]+)?");
  const std::string passwordFile = file.string() + ".password";
  // The password, followed by a newline, becomes rcdump's standard input through this file.
  std::ofstream(passwordFile) << f.options.password << "\n";
  for (std::size_t i = 0; i < f.rows.size(); ++i) {
    const ImageRow& row = f.rows[i];
    // Values of 32768000 bytes or more are skipped as well, because the background step refuses
    // them.
    if (!std::regex_match(row.name, plainName) || !std::regex_match(row.type, plainNumber) ||
        (row.value && row.value->size() >= 32768000)) {
      continue;
    }
    bool unique = true;
    // Only the first row with a given name is queried.
    for (std::size_t k = 0; k < i; ++k) {
      unique = unique && f.rows[k].name != row.name;
    }
    if (!unique) {
      continue;
    }
    // Text types are quoted in the SQL; numbers stand bare.
    const std::string type =
        f.options.typeColumn == TypeColumn::Text ? "'" + row.type + "'" : row.type;
    const std::string query =
        "Select * FROM Images WHERE ParamName='" + row.name + "' and ParamType=" + type;
    // The query and the paths reach sh as $0 to $3, never inside the script text, so they need no
    // shell quoting; exec replaces sh with rcdump.
    const Output dumped = RunProgram({"sh", "-c", "exec \"$0\" \"$1\" \"$2\" ParamValue < \"$3\"",
                                      rcdump, file.string(), query, passwordFile});
    ASSERT_EQ(0, dumped.status) << query << ": " << dumped.err;
    // A Null value is expected as no output, the same as an empty one.
    const Bytes expected = row.value.value_or(Bytes{});
    EXPECT_EQ(expected.size(), dumped.out.size()) << query;
    EXPECT_TRUE(Bytes(dumped.out.begin(), dumped.out.end()) == expected) << query;
  }
}

bool HaveMdbReader() {
  // Running the script needs both the installed package and a node on PATH.
  return fs::exists(fs::path(OZK_INTEROP_DIR) / "node_modules" / "mdb-reader") && OnPath("node");
}

class Interop : public ::testing::TestWithParam<std::size_t> {};

// Each database is written once and read by both readers.
TEST_P(Interop, BothReadersReadWhatWasWritten) {
  // Both readers are among the build's own dependencies: a missing one is a failed setup.
  const bool mdbtools = OnPath("mdb-export");
  // Probed up front; a missing reader becomes a non-fatal failure below, so the other readers
  // still run.
  const bool mdbReader = HaveMdbReader();
  // Built only here, so the largest fixtures' data exists only while their own test runs.
  const Fixture f = MakeFixture(GetParam());
  std::string pattern = (fs::temp_directory_path() / "jetwriter-interop-XXXXXX").string();
  // mkdtemp replaces the X's in place, hence the mutable string.
  const fs::path dir = mkdtemp(pattern.data());
  const fs::path file = dir / (f.label + ".rc");
  jetwriter::WriteImagesDatabase(file, f.rows, f.options);
  if (mdbtools) {
    // Each reader's checks run under their own trace, so a failure names the reader; an ASSERT
    // inside returns only from that Check function.
    SCOPED_TRACE("mdbtools");
    CheckMdbtools(f, file);
  } else {
    ADD_FAILURE() << "mdbtools is not installed";
  }
  if (mdbReader) {
    SCOPED_TRACE("mdb-reader");
    CheckMdbReader(f, file);
  } else {
    ADD_FAILURE() << "mdb-reader is not installed: run tools/setup/install-npm.sh";
  }
  const std::string rcdump = (fs::path(OZK_MKRESOURCES).parent_path() / "rcdump").string();
  // OZK_MKRESOURCES is the command's path, and rcdump is looked for in the same directory.
  ASSERT_TRUE(fs::exists(rcdump)) << "rcdump is built with every build: " << rcdump;
  {
    SCOPED_TRACE("rcdump");
    CheckRcdump(f, file, rcdump);
  }
  fs::remove_all(dir);
}

// One instance per fixture, named by its label, as in
// Databases/Interop.BothReadersReadWhatWasWritten/Password.
INSTANTIATE_TEST_SUITE_P(Databases, Interop, ::testing::Range<std::size_t>(0, std::size(kFixtures)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::string(kFixtures[info.param].label);
                         });

// The command itself, with the password from a file, gives what the library gives.
TEST(MkResourcesCommand, WritesADatabaseThatBothReadersRead) {
  ASSERT_TRUE(OnPath("mdb-export")) << "mdbtools is not installed (tools/setup/install-deps.sh)";
  ASSERT_TRUE(HaveMdbReader()) << "mdb-reader is not installed (tools/setup/install-npm.sh)";
  std::string pattern = (fs::temp_directory_path() / "mkresources-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  const Bytes picture = Pattern(9000, 71);
  std::ofstream(dir / "picture.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(picture.data()),
             static_cast<std::streamsize>(picture.size()));
  // The password file ends in a newline, while mdb-reader is expected to report the password
  // without it.
  std::ofstream(dir / "password", std::ios::binary) << "zyxwvutsrq\n";
  const std::string out = (dir / "resources.rc").string();
  // Each value argument is NAME:TYPE:SOURCE, where the source is a file, null for a Null value or
  // empty for zero bytes, as the export below expects.
  const Output made =
      RunProgram({OZK_MKRESOURCES, out, "--password-file", (dir / "password").string(),
                  "BG800:1:" + (dir / "picture.bin").string(), "BG1024:1:null", "Other:2:empty"});
  ASSERT_EQ(0, made.status) << made.err;
  EXPECT_EQ("", made.out);
  EXPECT_EQ("", made.err);

  const Output exported = RunProgram({"mdb-export", "-b", "hex", "-d", "|", out, "Images"});
  std::string hex;
  for (std::uint8_t b : picture) {
    const char digits[] = "0123456789ABCDEF";
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  // The whole export is compared: the picture as quoted upper-case hex, the Null value as an empty
  // field and the empty one as "".
  EXPECT_EQ("ParamName|ParamType|ParamValue\n\"BG800\"|1|\"" + hex +
                "\"\n\"BG1024\"|1|\n\"Other\"|2|\"\"\n",
            exported.out);

  const Output read =
      RunProgram({"node", (fs::path(OZK_INTEROP_DIR) / "mdb-read.mjs").string(), out});
  ASSERT_EQ(0, read.status) << read.err;
  const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(read.out)).object();
  EXPECT_EQ("zyxwvutsrq", json["password"].toString());
  // The first row, BG800, must carry the picture's bytes.
  EXPECT_EQ(Sha256(picture), json["rows"][0]["ParamValue"]["sha256"].toString().toStdString());
  fs::remove_all(dir);
}

}  // namespace
