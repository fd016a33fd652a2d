// The writer's own contract: what it refuses, how it replaces files, and the command line.
// Whether other readers accept what it writes is checked in InteropTest.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "JetWriter.h"
#include "MkResources.h"
#include "resources/jet/PageCodec.h"

namespace fs = std::filesystem;
using jetwriter::ImageRow;
using jetwriter::Options;
using jetwriter::TypeColumn;
using jetwriter::WriteError;

namespace {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "jetwriter-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The password as a reader recovers it from the definition page: decrypt the header range, then
// undo the mask made from the whole days of the creation date.
std::u16string StoredPassword(const std::string& file) {
  std::vector<std::uint8_t> page(file.begin(), file.begin() + 4096);
  resources::jet::Rc4(resources::jet::kDefinitionPageKey,
                      std::span<std::uint8_t>(page.data() + 0x18, 128));
  double date = 0;
  std::memcpy(&date, page.data() + 0x72, 8);
  const auto mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(date)));
  std::u16string password;
  for (std::size_t i = 0; i < 40; i += 2) {
    const auto lo = static_cast<std::uint8_t>(page[0x42 + i] ^ (mask >> (8 * (i % 4))));
    const auto hi = static_cast<std::uint8_t>(page[0x43 + i] ^ (mask >> (8 * ((i + 1) % 4))));
    const auto unit = static_cast<char16_t>(lo | (hi << 8));
    if (unit == 0) {
      break;
    }
    password.push_back(unit);
  }
  return password;
}

TEST(Rc4, MatchesPublishedKeystream) {
  // The classic test vector: key "Key", plaintext "Plaintext".
  std::uint8_t data[] = {'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'};
  const std::uint8_t key[] = {'K', 'e', 'y'};
  resources::jet::Rc4(key, data);
  const std::uint8_t expected[] = {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3};
  EXPECT_EQ(0, std::memcmp(data, expected, sizeof data));
}

TEST(Rc4, RecoversThePasswordOfAnEngineWrittenFile) {
  const fs::path sample = fs::path(OZK_SHARED_DIR) / "jet-samples" / "V2000_with-password.mdb";
  if (!fs::exists(sample)) {
    GTEST_SKIP() << "no sample databases at " << sample.parent_path();
  }
  EXPECT_EQ(u"password", StoredPassword(ReadText(sample)));
}

TEST(BuildImagesDatabase, StoresThePasswordMaskedByTheCreationDate) {
  for (const double date : {44568.67692172454, 36526.0, 1.5, -3.25}) {
    Options options;
    options.password = "Pässwörd€";
    options.creationDate = date;
    const auto bytes = jetwriter::BuildImagesDatabase({}, options);
    const std::string file(bytes.begin(), bytes.end());
    EXPECT_EQ(u"Pässwörd€", StoredPassword(file)) << "date " << date;
  }
}

struct RefusedCase {
  const char* label;
  ImageRow row;
  Options options;
  const char* message;
};

Options WithPassword(std::string password) {
  Options o;
  o.password = std::move(password);
  return o;
}

Options WithType(TypeColumn type) {
  Options o;
  o.typeColumn = type;
  return o;
}

TEST(BuildImagesDatabase, RefusesWhatTheFormatCannotHold) {
  const RefusedCase cases[] = {
      {"21-character password", {"BG800"}, WithPassword("abcdefghijklmnopqrstu"), "20"},
      {"password not UTF-8", {"BG800"}, WithPassword("pass\xffword"), "UTF-8"},
      {"password with NUL", {"BG800"}, WithPassword(std::string("pa\0ss", 5)), "NUL"},
      {"256-character name", {std::string(256, 'n')}, {}, "255"},
      {"truncated UTF-8 name", {"BG\xc3"}, {}, "UTF-8"},
      {"overlong UTF-8 name", {"\xc0\xaf"}, {}, "UTF-8"},
      {"surrogate in name", {"\xed\xa0\x80"}, {}, "UTF-8"},
      {"not a number", {"BG800", "one"}, {}, "whole number"},
      {"empty type", {"BG800", ""}, {}, "whole number"},
      {"fraction in Long", {"BG800", "1.5"}, {}, "whole number"},
      {"above Long", {"BG800", "2147483648"}, {}, "Long Integer"},
      {"below Long", {"BG800", "-2147483649"}, {}, "Long Integer"},
      {"above Integer", {"BG800", "32768"}, WithType(TypeColumn::Integer), "Integer"},
      {"below Integer", {"BG800", "-32769"}, WithType(TypeColumn::Integer), "Integer"},
      {"Double not a number", {"BG800", "1,5"}, WithType(TypeColumn::Double), "finite"},
      {"Double infinite", {"BG800", "inf"}, WithType(TypeColumn::Double), "finite"},
      {"Double too large", {"BG800", "1e400"}, WithType(TypeColumn::Double), "finite"},
      {"256-character text type",
       {"BG800", std::string(256, '1')},
       WithType(TypeColumn::Text),
       "255"},
  };
  for (const RefusedCase& c : cases) {
    try {
      jetwriter::BuildImagesDatabase({c.row}, c.options);
      ADD_FAILURE() << c.label << ": accepted";
    } catch (const WriteError& e) {
      const std::string what = e.what();
      EXPECT_NE(std::string::npos, what.find(c.message)) << c.label << ": " << what;
      if (!c.options.password.empty()) {
        EXPECT_EQ(std::string::npos, what.find(c.options.password)) << c.label;
      }
    }
  }
}

TEST(BuildImagesDatabase, AcceptsTheLimits) {
  Options options = WithPassword("abcdefghijklmnopqrst");
  EXPECT_NO_THROW(jetwriter::BuildImagesDatabase(
      {{std::string(255, 'n'), "2147483647"}, {"", "-2147483648"}, {"\xf0\x9f\x96\xbc", "+3"}},
      options));
  EXPECT_NO_THROW(jetwriter::BuildImagesDatabase({{"a", "-32768"}, {"b", "32767"}},
                                                 WithType(TypeColumn::Integer)));
  EXPECT_NO_THROW(jetwriter::BuildImagesDatabase({{"a", "-2.5e10"}}, WithType(TypeColumn::Double)));
  EXPECT_NO_THROW(
      jetwriter::BuildImagesDatabase({{"a", std::string(255, 'x')}}, WithType(TypeColumn::Text)));
}

TEST(WriteImagesDatabase, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  TempDir dir;
  const fs::path out = dir.path() / "resources.rc";
  WriteText(out, "old contents");
  jetwriter::WriteImagesDatabase(out, {{"BG800", "1", std::vector<std::uint8_t>(10, 7)}});
  EXPECT_EQ(std::vector<std::string>{"resources.rc"}, dir.Entries());
  const std::string written = ReadText(out);
  EXPECT_EQ(0u, written.size() % 4096);
  EXPECT_EQ("Standard Jet DB", written.substr(4, 15));
}

TEST(WriteImagesDatabase, KeepsADatabaseWithAPasswordPrivate) {
  TempDir dir;
  struct stat st {};
  jetwriter::WriteImagesDatabase(dir.path() / "open.rc", {});
  ASSERT_EQ(0, ::stat((dir.path() / "open.rc").c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 0777);
  jetwriter::WriteImagesDatabase(dir.path() / "closed.rc", {}, WithPassword("secret"));
  ASSERT_EQ(0, ::stat((dir.path() / "closed.rc").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST(WriteImagesDatabase, AFailureLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  const fs::path out = dir.path() / "resources.rc";
  WriteText(out, "old contents");
  EXPECT_THROW(jetwriter::WriteImagesDatabase(out, {{std::string(300, 'n')}}), WriteError);
  EXPECT_EQ("old contents", ReadText(out));

  // A directory in the target's place cannot be replaced by a file.
  const fs::path taken = dir.path() / "taken.rc";
  fs::create_directory(taken);
  WriteText(taken / "inside", "x");
  try {
    jetwriter::WriteImagesDatabase(taken, {});
    ADD_FAILURE() << "wrote over a directory";
  } catch (const WriteError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("taken.rc")) << e.what();
  }
  EXPECT_EQ("x", ReadText(taken / "inside"));
  EXPECT_EQ((std::vector<std::string>{"resources.rc", "taken.rc"}), dir.Entries());

  try {
    jetwriter::WriteImagesDatabase(dir.path() / "missing" / "resources.rc", {});
    ADD_FAILURE() << "wrote into a missing directory";
  } catch (const WriteError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("missing")) << e.what();
  }
}

struct CommandResult {
  int status;
  std::string err;
};

CommandResult RunCommand(const std::vector<std::string>& args) {
  std::ostringstream err;
  const int status = jetwriter::RunMkResources(args, err);
  return {status, err.str()};
}

TEST(MkResources, RefusesBadInvocationsWithAMessage) {
  TempDir dir;
  const std::string out = (dir.path() / "out.rc").string();
  const std::string value = (dir.path() / "value.bin").string();
  WriteText(value, "bytes");
  const std::string longPassword = (dir.path() / "long.pw").string();
  WriteText(longPassword, "abcdefghijklmnopqrstuvwxyz\n");
  const std::string emptyPassword = (dir.path() / "empty.pw").string();
  WriteText(emptyPassword, "\n");
  const std::string nulPassword = (dir.path() / "nul.pw").string();
  WriteText(nulPassword, std::string("pa\0ss\n", 6));
  // Sources that never end or never answer, and one too large for a long value (sparse).
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  const std::string huge = (dir.path() / "huge.bin").string();
  WriteText(huge, "");
  fs::resize_file(huge, jetwriter::kMaxValueSize + 1);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{}, 2, "no output file"},
      {{out, "BG800:1"}, 2, "NAME:TYPE:SOURCE"},
      {{out, "BG800"}, 2, "NAME:TYPE:SOURCE"},
      {{out, "BG800:1:"}, 2, "no SOURCE"},
      {{out, "--verbose", "BG800:1:null"}, 2, "unknown option"},
      {{out, "BG800:1:null", "--password-file"}, 2, "needs a file"},
      {{out, "BG800:1:" + value + ".missing"}, 1, "value.bin.missing"},
      {{out, "BG800:1:" + dir.path().string()}, 1, "is a directory"},
      {{out, "--password-file", value + ".missing", "BG800:1:null"}, 1, "password file"},
      {{out, "--password-file", emptyPassword, "BG800:1:null"}, 1, "holds no password"},
      {{out, "--password-file", longPassword, "BG800:1:null"}, 1, "20 characters"},
      {{out, "BG800:x:null"}, 1, "whole number"},
      {{"", "BG800:1:null"}, 2, "output file name is empty"},
      {{out, "BG800:1:/dev/zero"}, 1, "not a regular file"},
      {{out, "BG800:1:" + fifo}, 1, "not a regular file"},
      {{out, "--password-file", fifo, "BG800:1:null"}, 1, "not a regular file"},
      {{out, "--password-file", "/dev/zero", "BG800:1:null"}, 1, "not a regular file"},
      {{out, "--password-file", nulPassword, "BG800:1:null"}, 1, "NUL"},
      {{out, "BG800:1:" + huge}, 1, "1073741823 bytes"},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunCommand(c.args);
    std::string joined;
    for (const auto& a : c.args) {
      joined += a + " ";
    }
    EXPECT_EQ(c.status, r.status) << joined;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << joined << "\n" << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("abcdefghijklmnopqrst")) << joined;
    EXPECT_FALSE(fs::exists(out)) << joined;
    EXPECT_FALSE(fs::exists("BG800:1:null")) << joined;
  }
}

TEST(MkResources, TakesThePasswordFromTheFirstLineOfItsFile) {
  TempDir dir;
  const std::string out = (dir.path() / "out.rc").string();
  for (const std::string& content :
       {std::string("secret"), std::string("secret\n"), std::string("secret\r\nsecond line\n")}) {
    const std::string pw = (dir.path() / "pw").string();
    WriteText(pw, content);
    const CommandResult r = RunCommand({"--password-file", pw, out, "BG800:1:empty"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_EQ(u"secret", StoredPassword(ReadText(out)));
  }
  ASSERT_EQ(0, RunCommand({out, "BG800:1:null"}).status);
  EXPECT_EQ(u"", StoredPassword(ReadText(out)));
}

TEST(MkResources, TextTypeTakesAnyTextForParamType) {
  TempDir dir;
  const std::string out = (dir.path() / "out.rc").string();
  EXPECT_EQ(1, RunCommand({out, "BG800:first:empty"}).status);
  const CommandResult r = RunCommand({out, "--text-type", "BG800:first:empty"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_TRUE(fs::exists(out));
}

}  // namespace

namespace {

// INT, TERM or HUP while the database is being written: the command ends by the signal and
// leaves neither the hidden temporary file nor a new database. The signal is sent as soon as
// the temporary file appears; the value is large enough for its writing to take a while.
TEST(MkResources, ASignalLeavesNoTemporaryFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    const fs::path value = dir.path() / "value.bin";
    WriteText(value, "");
    fs::resize_file(value, 16u << 20);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
    const std::string out = (dir.path() / "out.rc").string();
    const std::string row = "BG800:1:" + value.string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::execl(OZK_MKRESOURCES, OZK_MKRESOURCES, out.c_str(), row.c_str(), nullptr);
      ::_exit(127);
    }
    alignas(inotify_event) char events[4096];
    bool sent = false;
    while (!sent) {
      const ssize_t got = ::read(watch, events, sizeof events);
      ASSERT_GT(got, 0);
      for (char* at = events; at < events + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0 && std::string_view(event->name).starts_with(".out.rc.")) {
          ::kill(child, signal);
          sent = true;
        }
        at += sizeof(inotify_event) + event->len;
      }
    }
    ::close(watch);
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    EXPECT_EQ(std::vector<std::string>{"value.bin"}, dir.Entries());
  }
}

}  // namespace
