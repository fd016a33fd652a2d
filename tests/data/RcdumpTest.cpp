// rcdump as a user runs it from a shell: the password line on standard input, the value on
// standard output, redirected as users redirect it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kPassword[] = "secretpw1";
constexpr char kQuery[] = "Select * FROM Images WHERE ParamName='BG800' and ParamType=1";

std::string Quoted(const fs::path& path) {
  std::string quoted = "'";
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

class RcdumpCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ozk-rcdump-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // 20,500 bytes: a first request of 500 bytes, then whole chunks over a chain of pages.
    std::mt19937 random(13);
    // The 20,500 bytes come from a generator with the fixed seed 13, so every run writes and
    // compares the same value. Byte values include NUL and bytes with the high bit set, so the
    // output is compared as raw bytes and not as text.
    value_.resize(20500);
    for (char& c : value_)
      c = static_cast<char>(random());
    // The writer reads the value from a file path, so the bytes are saved once per test and named
    // in each Database call.
    Save(dir_ / "value", value_);
  }
  // remove_all takes the databases, the value, the password, input, error and output files
  // together with the directory.
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode leaves each byte as it is. The temporary stream closes at the end of the
  // statement, so the file is complete before any later shell command reads it.
  static void Save(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  // Reads the whole file byte for byte; a file that cannot be opened gives an empty string.
  static std::string Load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // A database holding the value as BG800, with the given password.
  fs::path Database(const std::string& name, const std::string& password) {
    const fs::path out = dir_ / name;
    // The trailing newline makes the file a password line of the same form the rcdump tests send
    // on standard input.
    Save(dir_ / "password", password + "\n");
    // The shell command is 'writer' 'out' --password-file 'password' BG800:1:'value'. The writer's
    // own output and errors are discarded, so only its exit status is checked.
    const std::string command = std::string("'") + OZK_MKRESOURCES + "' " + Quoted(out) +
                                " --password-file " + Quoted(dir_ / "password") +
                                " BG800:1:" + Quoted(dir_ / "value") + " >/dev/null 2>&1";
    // EXPECT and not ASSERT, because a helper that returns a path cannot ASSERT. A failure is
    // reported with the command, and the test goes on with whatever file exists.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
  }

  // The same database with the second page of the value's chain wiped: reading fails after
  // the first bytes have gone out.
  fs::path DamagedDatabase() {
    const fs::path path = Database("damaged.rc", kPassword);
    std::string bytes = Load(path);
    std::vector<std::size_t> pages;
    // Page 0 is skipped, and only whole 4096-byte pages are examined. For a 40,960-byte file,
    // pages 1 to 9 are checked, since (9 + 1) * 4096 = 40,960. A page joins the list when its
    // bytes 4 to 7 read "LVAL".
    for (std::size_t page = 1; (page + 1) * 4096 <= bytes.size(); ++page) {
      if (bytes.compare(page * 4096 + 4, 4, "LVAL") == 0)
        pages.push_back(page);
    }
    // At least three pages are needed so that, with the second one zeroed, the first page's bytes
    // can still be read and sent before the read fails.
    EXPECT_GE(pages.size(), 3u) << "the value is not on a chain of pages";
    // at(1) is the second marked page. at() throws if fewer than two were found, after the check
    // above has already recorded the failure.
    const auto wiped = bytes.begin() + std::ptrdiff_t(pages.at(1) * 4096);
    std::fill(wiped, wiped + 4096, '\0');
    Save(path, bytes);
    return path;
  }

  // status is the raw result of std::system and is only ever compared with 0. err holds whatever
  // rcdump wrote to standard error.
  struct Result {
    int status;
    std::string err;
  };
  // rcdump with `input` on standard input and standard output redirected to `target` by the
  // shell's `redirection` operator.
  Result Run(const fs::path& database, const std::string& input, const char* redirection,
             const fs::path& target) {
    // Standard input is a regular file given with "<", so the password line arrives exactly as
    // saved, including a missing line end or a NUL.
    Save(dir_ / "input", input);
    std::string command = "'";
    command += OZK_RCDUMP;
    // The query goes in double quotes because it contains single quotes. ParamValue is the column
    // whose value is printed.
    command +=
        "' " + Quoted(database) + " \"" + kQuery + "\" ParamValue <" + Quoted(dir_ / "input");
    command += ' ';
    // The operator is placed directly before the quoted target with no blank between them, for
    // example >>'…/out' or 1<>'…/out'. 1<> opens standard output for reading and writing without
    // truncating it.
    command += redirection;
    command += Quoted(target) + " 2>" + Quoted(dir_ / "err");
    const int status = std::system(command.c_str());
    return {status, Load(dir_ / "err")};
  }

  fs::path dir_;
  std::string value_;
};

// Each line is only ever the password: keys inside it are not read as keys, and every
// password that the writer accepts can be given.
TEST_F(RcdumpCommand, TakesThePasswordLineAsThePasswordAlone) {
  // Cases that use kPassword share this one database. Every other password gets its own file
  // (db0.rc, db1.rc, …), and n counts only those.
  const fs::path plain = Database("plain.rc", kPassword);
  struct Case {
    const char* what;
    std::string databasePassword;
    std::string line;          // "{DB}" stands for the database's path
    const char* inMessage;     // nullptr: the value is written
    const char* notInMessage;  // "": no check
  };
  // inMessage must appear in the error output. notInMessage is a piece of the line that must not
  // be echoed back; for the wrong password, "secretpw" may not appear.
  const Case cases[] = {
      {"the password", kPassword, "secretpw1\n", nullptr, ""},
      {"a line end from Windows", kPassword, "secretpw1\r\n", nullptr, ""},
      {"no line end", kPassword, "secretpw1", nullptr, ""},
      {"a second data source", kPassword, "secretpw1;Data Source=/etc/passwd\n",
       "longer than 20 characters", "/etc/passwd"},
      {"a short second data source", kPassword, "a;Data Source=/etc/x\n", "Not a valid password.",
       "/etc/x"},
      {"a second password key", kPassword,
       "x;Data Source={DB};Jet OLEDB:Database Password=secretpw1\n", "longer than 20 characters",
       "secretpw1"},
      {"a data source that names part of it", kPassword, "ab;Data Source=zq9\n",
       "Not a valid password.", "zq9"},
      {"a semicolon", "pa;ss", "pa;ss\n", nullptr, ""},
      {"a leading double quote", "\"lead", "\"lead\n", nullptr, ""},
      {"a leading single quote", "'lead", "'lead\n", nullptr, ""},
      {"both quotes", "'a\"b'", "'a\"b'\n", nullptr, ""},
      {"blanks at either end", " pw ", " pw \n", nullptr, ""},
      {"a NUL at its end", kPassword, std::string("secretpw1\0\n", 11), "NUL", "secretpw1"},
      {"a NUL inside", kPassword, std::string("secret\0pw1\n", 11), "NUL", "secret"},
      {"21 characters", kPassword, "abcdefghijklmnopqrstu\n", "20 characters", "abcdefghij"},
      {"a line of a megabyte", kPassword, std::string(1 << 20, 'a'), "20 characters", "aaaaaaaaaa"},
      {"not UTF-8", kPassword, "zq\xffzq\n", "UTF-8", "zq"},
      {"nothing", kPassword, "", "Not a valid password.", ""},
      {"a wrong password", kPassword, "secretpw2\n", "Not a valid password.", "secretpw"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path database =
        c.databasePassword == kPassword
            ? plain
            : Database("db" + std::to_string(n++) + ".rc", c.databasePassword);
    std::string line = c.line;
    // Only the first "{DB}" is replaced. The second-password-key case becomes "x;Data Source=<this
    // database>;Jet OLEDB:Database Password=secretpw1", so the source it names does exist.
    if (const std::size_t at = line.find("{DB}"); at != std::string::npos)
      line.replace(at, 4, database.string());
    // The same output file serves every case. Because ">" empties it on each run, a refused line
    // must leave it empty and not holding the previous case's value.
    const fs::path out = dir_ / "out";
    const Result r = Run(database, line, ">", out);
    if (c.inMessage == nullptr) {
      EXPECT_EQ(r.status, 0) << r.err;
      // Compares the whole file with the random value, so a single changed, missing or extra byte
      // fails the case.
      EXPECT_TRUE(Load(out) == value_);
    } else {
      EXPECT_NE(r.status, 0);
      EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << r.err;
      // An empty notInMessage skips the check, as for the empty line, which has nothing that could
      // leak.
      if (*c.notInMessage != '\0') {
        EXPECT_EQ(r.err.find(c.notInMessage), std::string::npos) << r.err;
      }
      EXPECT_TRUE(Load(out).empty());
    }
  }
}

// A failure part way takes back only what this run wrote; what the output held is kept.
TEST_F(RcdumpCommand, AFailureLeavesTheOutputAsItWas) {
  const fs::path good = Database("good.rc", kPassword);
  const fs::path damaged = DamagedDatabase();
  // The earlier contents are 12 + 30,000 = 30,012 bytes, longer than the 20,500-byte value, so
  // writing over them from the start leaves a tail to check.
  const std::string before = "held before\n" + std::string(30000, 'h');
  enum class Expect { Before, Empty, Appended, WrittenOver, Value };
  struct Case {
    const char* what;
    const char* redirection;
    bool fails;
    Expect expect;
  };
  // With ">", the shell empties the file before rcdump starts, so a failing run can leave nothing.
  // With ">>" and "1<>", the earlier bytes must survive a failure.
  const Case cases[] = {
      {"appended, failing", ">>", true, Expect::Before},
      {"opened for reading and writing, failing", "1<>", true, Expect::Before},
      {"emptied, failing", ">", true, Expect::Empty},
      {"appended", ">>", false, Expect::Appended},
      {"opened for reading and writing", "1<>", false, Expect::WrittenOver},
      {"emptied", ">", false, Expect::Value},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = dir_ / "out";
    // Each case starts from the same earlier contents.
    Save(out, before);
    // The damaged database fails after its first page's bytes have been read, so these cases test
    // taking back bytes already written.
    const Result r = Run(c.fails ? damaged : good, "secretpw1\n", c.redirection, out);
    EXPECT_EQ(r.status != 0, c.fails) << r.err;
    const std::string got = Load(out);
    switch (c.expect) {
      case Expect::Before:
        // The size is checked first so that a mismatch gives a short message before the
        // whole-content comparison.
        EXPECT_EQ(got.size(), before.size());
        EXPECT_TRUE(got == before);
        break;
      case Expect::Empty:
        EXPECT_TRUE(got.empty());
        break;
      case Expect::Appended:
        EXPECT_TRUE(got == before + value_);
        break;
      case Expect::WrittenOver:
        // "1<>" writes from offset 0 without truncating. The first 20,500 bytes become the value,
        // and bytes 20,500 to 30,011 of the earlier contents remain: 9,512 bytes.
        EXPECT_TRUE(got == value_ + before.substr(value_.size()));
        break;
      case Expect::Value:
        EXPECT_TRUE(got == value_);
        break;
    }
  }
}

}  // namespace
