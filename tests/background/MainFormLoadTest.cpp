// The background step over the real Qt runtime's file operations and picture loader, with a
// database in memory: the calls it makes, the file it writes, and what survives each failure.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>

#include "FixedPasswordSetting.h"
#include "Fixtures.h"
#include "JetWriter.h"
#include "MemoryProvider.h"
#include "RecordingProvider.h"
#include "RecordingRuntime.h"
#include "platform/MdiForm.h"
#include "resources/JetProvider.h"
#include "resources/MainFormLoad.h"

namespace {

namespace fs = std::filesystem;
using background_test::Encode;
using background_test::gJetDatabase;
using background_test::Gradient;
using background_test::Pattern;
using background_test::ReadFile;
using background_test::WriteFile;
using platform::RuntimeError;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing_support::MemoryDatabase;
using testing_support::MemoryImage;
using testing_support::MemoryProvider;
using testing_support::PictureSlot;
using testing_support::RecordingProvider;
using testing_support::RecordingRuntime;

// Used as the program directory only with the in-memory table; a real database needs an existing
// directory to be written into.
constexpr char kProgramDirectory[] = "/opt/ozkaldra";
// The same text is the stored password setting and the database's password, so the default run
// connects; it also ends the connection string checked in the first test.
constexpr char kPassword[] = "pictures";
// Only a width of exactly 800 pixels picks this query; wider and narrower screens both pick
// kQuery1024, as the width cases show.
constexpr char kQuery800[] = "Select * FROM Images WHERE ParamName='BG800' and ParamType=1";
constexpr char kQuery1024[] = "Select * FROM Images WHERE ParamName='BG1024' and ParamType=1";

// The stored password, unless a test sets another value or a failure.
struct FixedPassword : testing_support::FixedPasswordSetting {
  FixedPassword() : FixedPasswordSetting(kPassword) {}
};

// True when this process holds a descriptor open on `path`.
bool HeldOpen(const fs::path& path) {
  std::error_code error;
  const fs::path target = fs::canonical(path, error);
  if (error) {
    return false;
  }
  // Each entry under /proc/self/fd is a link to what that descriptor has open; a failed
  // read_symlink gives an empty path, which matches no target.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    if (fs::read_symlink(entry.path(), error) == target) {
      return true;
    }
  }
  return false;
}

// pictemp is opened by a relative name, so the fixture runs each test in a fresh working directory
// and restores the previous one afterwards.
class BackgroundStep : public ::testing::Test {
 public:
  BackgroundStep() {
    previous_ = fs::current_path();
    work_ = fs::path(workDirectory_.path().toStdString());
    fs::current_path(work_);
    // The real database must be written into an existing directory; the in-memory table only needs
    // the path to appear in the connection string.
    runtime.appPath = gJetDatabase ? programDirectory_.path().toStdString() : kProgramDirectory;
    database().path = runtime.appPath + "/resources.rc";
    database().password = kPassword;
    // The two rows differ in format and size, so the loaded picture's width of 800 or 1024 tells
    // which row was read.
    database().images["BG800"] = {.bytes = Encode(Gradient(800, 600), "PNG")};
    database().images["BG1024"] = {.bytes = Encode(Gradient(1024, 768), "JPEG", 90)};
    // The file's bytes at the moment the picture is loaded, that is once it has been closed.
    runtime.Before("LoadPicture", [this] { loadedBytes = ReadFile(work_ / "pictemp"); });
  }
  // This body runs before the members are destroyed, so the working directory and permissions are
  // restored before the QTemporaryDir members remove their directories.
  ~BackgroundStep() override {
    fs::current_path(previous_);
    fs::permissions(work_, fs::perms::owner_all);  // so that the directory can be removed
  }

  // The in-memory table is the source for both providers: with gJetDatabase it is written out to a
  // real file in Run.
  MemoryDatabase& database() { return memory.Database(); }
  void Run() {
    // The file is written at Run time, so every change a test makes to the table before Run is
    // included.
    if (gJetDatabase) {
      WriteJetDatabase();
    }
    resources::MainFormLoad(runtime, provider, password, form);
  }

  // The table in memory as a real database file where the step looks for it.
  void WriteJetDatabase() {
    std::vector<jetwriter::ImageRow> rows;
    for (const auto& [name, image] : database().images) {
      // A value can come from a file on disk; a set size replaces the value with that many pattern
      // bytes.
      ado::Bytes value = image.file.empty() ? image.bytes : ReadFile(image.file);
      if (image.size) {
        // ASSERT in a void function returns early, so a negative size writes no file; the
        // NegativeSize row is skipped under gJetDatabase anyway.
        ASSERT_GE(*image.size, 0) << "a real value has no negative size";
        value = Pattern(static_cast<std::size_t>(*image.size));
      }
      rows.push_back({.name = name, .type = "1", .value = std::move(value)});
    }
    // A row of another kind under the same name is never read.
    rows.push_back({.name = "BG1024", .type = "2", .value = Pattern(10)});
    // The real file takes the unquoted password, while database().password may hold a quoted form,
    // as in the last test.
    jetwriter::WriteImagesDatabase(database().path, rows, {.password = jetPassword});
  }
  fs::path Pictemp() const { return work_ / "pictemp"; }

  // Every message box must carry style 64 and the program's title; the texts are returned in the
  // order they were shown.
  std::vector<std::string> MessageBoxes() const {
    std::vector<std::string> shown;
    for (const auto& call : runtime.CallsOf("MsgBox")) {
      EXPECT_EQ(call.number, 64);
      EXPECT_EQ(call.title, "ozKALDRA");
      shown.push_back(call.text);
    }
    return shown;
  }

  bool Logged(const std::string& operation) const {
    const auto operations = provider.Log().Operations();
    return std::find(operations.begin(), operations.end(), operation) != operations.end();
  }

  // The recordset, where one was made, is released before the connection.
  void ExpectReleasedInOrder() const {
    const auto operations = provider.Log().Operations();
    const auto recordset = std::find(operations.begin(), operations.end(), "Recordset.Release");
    const auto connection = std::find(operations.begin(), operations.end(), "Connection.Release");
    // Once a connection string was set, a connection exists and must be released.
    if (Logged("Connection.ConnectionString")) {
      EXPECT_NE(connection, operations.end());
    }
    // When the connection was never released, connection equals end() and the order check passes
    // trivially, so only the check above catches that case.
    if (Logged("Recordset.Open")) {
      ASSERT_NE(recordset, operations.end());
      EXPECT_LT(recordset, connection);
    }
  }

  QTemporaryDir workDirectory_;
  QTemporaryDir programDirectory_;
  fs::path previous_;
  fs::path work_;
  // The real Qt runtime does the file and picture work; the tests read the recording's calls back
  // with CallsOf and Operations and hook them with Before and FailOn.
  std::unique_ptr<platform::Runtime> qt = platform::MakeQtRuntime();
  RecordingRuntime runtime{qt.get()};
  // Members initialise in declaration order, so memory and jet exist before provider binds a
  // reference to one of them.
  MemoryProvider memory{{}};
  std::unique_ptr<ado::Provider> jet = resources::MakeJetProvider();
  // The provider is chosen once per fixture; the recording log has the same shape whichever
  // provider is used.
  RecordingProvider provider{gJetDatabase ? *jet : static_cast<ado::Provider&>(memory)};
  std::string jetPassword = kPassword;  // the real database's password, unquoted
  FixedPassword password;
  PictureSlot form;
  ado::Bytes loadedBytes;
};

TEST_F(BackgroundStep, LoadsTheBackgroundThroughPictempAndDeletesIt) {
  Run();

  EXPECT_THAT(MessageBoxes(), ElementsAre());
  ASSERT_NE(form.Picture(), nullptr);
  EXPECT_EQ(form.Picture()->Width(), 1024);
  EXPECT_EQ(form.Picture()->Height(), 768);
  EXPECT_EQ(loadedBytes, database().images["BG1024"].bytes);
  // symlink_status makes a dangling link named pictemp still count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Pictemp())));

  const auto& calls = provider.Log().calls;
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0].operation, "CreateConnection");
  EXPECT_EQ(calls[1].operation, "Connection.ConnectionString");
  // A plain password follows "Password = " unquoted.
  EXPECT_EQ(calls[1].text, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + runtime.appPath +
                               "/resources.rc;Persist Security Info=False;Jet OLEDB:Database "
                               "Password = pictures");
  EXPECT_EQ(calls[2].operation, "Connection.Open");
  EXPECT_EQ(calls[3].operation, "CreateRecordset");
  EXPECT_EQ(calls[4].operation, "Recordset.Open");
  EXPECT_EQ(calls[4].text, kQuery1024);
  const auto operations = provider.Log().Operations();
  // The recordset is closed and released before the connection is released, and these are the last
  // provider calls.
  EXPECT_THAT(std::vector<std::string>(operations.end() - 3, operations.end()),
              ElementsAre("Recordset.Close", "Recordset.Release", "Connection.Release"));

  const auto steps = runtime.Operations();
  // The screen is measured before pictemp is opened as file number 1.
  const std::vector<std::string> head(steps.begin(), steps.begin() + 4);
  EXPECT_THAT(head,
              ElementsAre("AppPath", "ScreenWidth", "ScreenTwipsPerPixelX", "OpenForBinaryWrite"));
  const std::vector<std::string> tail(steps.end() - 3, steps.end());
  // Kill comes only after LoadPicture, so the picture is read from the closed file before it is
  // deleted.
  EXPECT_THAT(tail, ElementsAre("Close", "LoadPicture", "Kill"));
  EXPECT_EQ(runtime.CallsOf("OpenForBinaryWrite")[0].text, "pictemp");
  EXPECT_EQ(runtime.CallsOf("OpenForBinaryWrite")[0].number, 1);
  EXPECT_EQ(runtime.CallsOf("LoadPicture")[0].text, "pictemp");
  EXPECT_EQ(runtime.CallsOf("Kill")[0].text, "pictemp");
}

TEST_F(BackgroundStep, OpensPictempBeforeReadingTheSize) {
  // This starts true and only the hook clears it, so a step that never opens pictemp also fails
  // the check.
  bool sizeReadBeforeOpen = true;
  runtime.Before("OpenForBinaryWrite", [&] { sizeReadBeforeOpen = Logged("ActualSize"); });
  Run();
  EXPECT_FALSE(sizeReadBeforeOpen);
  EXPECT_TRUE(Logged("ActualSize"));
}

// --- The chunked copy ----------------------------------------------------------------------

struct ChunkCase {
  std::int32_t size;
  std::vector<std::int32_t> requests;
};

// gtest prints parameters with PrintTo; the size is enough to tell the cases apart.
void PrintTo(const ChunkCase& value, std::ostream* out) {
  *out << value.size << " bytes";
}

class ChunkedCopy : public BackgroundStep, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(ChunkedCopy, RequestsTheRemainderFirstThenWholeChunksEachThroughAFreshLookup) {
  const ado::Bytes value = Pattern(static_cast<std::size_t>(GetParam().size));
  database().images["BG1024"] = {.bytes = value};
  Run();

  EXPECT_THAT(provider.Log().ChunkRequests(), ElementsAreArray(GetParam().requests));
  // After the size: for every request the recordset's Fields, then Item("ParamValue").
  const auto& calls = provider.Log().calls;
  std::size_t requests = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].operation != "GetChunk") {
      continue;
    }
    ++requests;
    // Guards the two look-backs below against a GetChunk at the start of the log.
    ASSERT_GE(i, 2u);
    EXPECT_EQ(calls[i - 1].operation, "Fields.Item");
    EXPECT_EQ(calls[i - 1].text, "ParamValue");
    EXPECT_EQ(calls[i - 2].operation, "Recordset.Fields");
  }
  EXPECT_EQ(requests, GetParam().requests.size());

  // Every request's bytes are written as received, and the closed file holds the value.
  const auto puts = runtime.CallsOf("Put");
  ASSERT_EQ(puts.size(), GetParam().requests.size());
  for (std::size_t i = 0; i < puts.size(); ++i) {
    EXPECT_EQ(puts[i].size, static_cast<std::size_t>(GetParam().requests[i]));
    EXPECT_EQ(puts[i].number, 1);
  }
  // Pattern bytes are no picture, so the same run also shows what a failed load leaves behind.
  EXPECT_EQ(loadedBytes, value);
  // Not a picture: the step fails in loading, and pictemp stays on disk, closed.
  EXPECT_THAT(MessageBoxes(), ElementsAre(HasSubstr("Invalid picture")));
  EXPECT_EQ(ReadFile(Pictemp()), value);
  EXPECT_FALSE(HeldOpen(Pictemp()));
  EXPECT_EQ(form.Picture(), nullptr);
}

// The first request is size % 1000 and then size / 1000 chunks of 1000: 2500 gives 500, 1000,
// 1000; 3000 gives 0 and three of 1000; 0 gives a single 0; 10001 gives 1 and ten of 1000.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ChunkedCopy,
    ::testing::Values(ChunkCase{2500, {500, 1000, 1000}}, ChunkCase{3000, {0, 1000, 1000, 1000}},
                      ChunkCase{1000, {0, 1000}}, ChunkCase{999, {999}}, ChunkCase{0, {0}},
                      ChunkCase{1, {1}},
                      ChunkCase{10001,
                                {1, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}}),
    [](const auto& info) { return "Bytes" + std::to_string(info.param.size); });

// The largest value that passes: 999 bytes, then 32,767 chunks, the 16-bit counter's top.
TEST_F(BackgroundStep, CopiesTheLargestValueWithTheCounterAtItsTop) {
  const fs::path value = work_ / "largest.value";
  {
    ado::Bytes bytes = Encode(Gradient(64, 64), "PNG");
    // 32,767,999 bytes gives 999 first and then 32,767 chunks, 32,768 requests in all; the test
    // expects the padded PNG still to load 64 pixels wide.
    bytes.resize(32'767'999, 0xA5);
    WriteFile(value, bytes);
  }
  // The value is named by its file rather than held in the table.
  database().images["BG1024"] = {.file = value.string()};
  Run();

  EXPECT_THAT(MessageBoxes(), ElementsAre());
  const auto requests = provider.Log().ChunkRequests();
  ASSERT_EQ(requests.size(), 32'768u);
  EXPECT_EQ(requests.front(), 999);
  EXPECT_EQ(std::count(requests.begin(), requests.end(), 1000), 32'767);
  EXPECT_EQ(loadedBytes.size(), 32'767'999u);
  ASSERT_NE(form.Picture(), nullptr);
  EXPECT_EQ(form.Picture()->Width(), 64);
}

// A value whose reading fails part way: what the data layer delivered before the failure is in
// the file, although it is never closed.
TEST_F(BackgroundStep, KeepsEveryDeliveredByteWhenAChunkRequestFailsPartWay) {
  // 5500 bytes are requested as 500 and then five of 1000, so three writes put 500 + 1000 + 1000 =
  // 2500 bytes before the fourth request fails.
  const ado::Bytes value = Pattern(5500);
  database().images["BG1024"] = {.bytes = value};
  // Armed at the third write: the fourth request fails.
  runtime.Before("Put", [this] {
    runtime.Before("Put", [this] {
      runtime.Before("Put", [this] {
        provider.FailOn("GetChunk", RuntimeError("The value's page chain is broken"));
      });
    });
  });
  Run();

  EXPECT_THAT(MessageBoxes(), ElementsAre("The value's page chain is broken"));
  EXPECT_EQ(runtime.Written().size(), 2500u);
  EXPECT_EQ(ReadFile(Pictemp()), ado::Bytes(value.begin(), value.begin() + 2500));
  // The failure comes before Close, so the descriptor stays open after the step returns.
  EXPECT_TRUE(HeldOpen(Pictemp()));
}

// --- The choice by width -------------------------------------------------------------------

struct WidthCase {
  const char* name;
  float screenWidth;
  float twipsPerPixel;
  const char* query;  // null: the division fails
  const char* description;
};

void PrintTo(const WidthCase& value, std::ostream* out) {
  *out << value.name;
}

class WidthChoice : public BackgroundStep, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(WidthChoice, SendsTheQueryForTheWidthOrFailsBeforeTheRecordset) {
  // The screen width is given in twips; the step divides it by twips per pixel to get pixels.
  runtime.screenWidth = GetParam().screenWidth;
  runtime.twipsPerPixelX = GetParam().twipsPerPixel;
  Run();

  if (GetParam().query != nullptr) {
    EXPECT_THAT(MessageBoxes(), ElementsAre());
    const auto opens =
        std::find_if(provider.Log().calls.begin(), provider.Log().calls.end(),
                     [](const auto& call) { return call.operation == "Recordset.Open"; });
    ASSERT_NE(opens, provider.Log().calls.end());
    EXPECT_EQ(opens->text, GetParam().query);
    return;
  }
  EXPECT_THAT(MessageBoxes(), ElementsAre(GetParam().description));
  // The division comes after the connection opens and before any recordset is made, so pictemp is
  // never created.
  EXPECT_TRUE(Logged("Connection.Open"));
  EXPECT_FALSE(Logged("CreateRecordset"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Pictemp())));
  EXPECT_EQ(form.Picture(), nullptr);
  ExpectReleasedInOrder();
}

INSTANTIATE_TEST_SUITE_P(
    Widths, WidthChoice,
    ::testing::Values(WidthCase{"Twips12000At15", 12000.0f, 15.0f, kQuery800, nullptr},
                      WidthCase{"Twips9600At12", 9600.0f, 12.0f, kQuery800, nullptr},
                      WidthCase{"Pixels1024", 1024.0f * 15.0f, 15.0f, kQuery1024, nullptr},
                      WidthCase{"Pixels1280", 1280.0f * 15.0f, 15.0f, kQuery1024, nullptr},
                      WidthCase{"Pixels640", 640.0f * 15.0f, 15.0f, kQuery1024, nullptr},
                      WidthCase{"JustBelow800", std::nextafter(800.0f, 0.0f), 1.0f, kQuery1024,
                                nullptr},
                      WidthCase{"ZeroTwipsPerPixel", 15360.0f, 0.0f, nullptr, "Division by zero"},
                      WidthCase{"OverflowingQuotient", FLT_MAX, 0.5f, nullptr, "Overflow"},
                      WidthCase{"ZeroByZero", 0.0f, 0.0f, nullptr, "Overflow"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- What survives each failure ------------------------------------------------------------

enum class Left { Absent, Empty, PartlyWritten, Complete, Deleted, LinkUntouched };

struct FailureCase {
  const char* name;
  // Runs on the fixture before Run, to set a value, a failure or a file in place.
  std::function<void(BackgroundStep&)> arrange;
  const char* description;  // a part of the message box's text
  // Whether the form ends up with a picture.
  bool background;
  Left pictemp;
  // Whether this process still holds pictemp open after the step.
  bool leftOpen;
  bool inMemoryOnly = false;  // a value no real database can hold
};

void PrintTo(const FailureCase& value, std::ostream* out) {
  *out << value.name;
}

class FailureTable : public BackgroundStep, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTable, ShowsOneMessageAndLeavesWhatTheFailureReached) {
  const FailureCase& row = GetParam();
  if (gJetDatabase && row.inMemoryOnly) {
    GTEST_SKIP() << "a real database holds no such value";
  }
  row.arrange(*this);
  // Taken after arrange, because the unwritable-directory row may move the working directory to
  // /proc.
  const fs::path pictemp = fs::current_path() / "pictemp";
  Run();

  EXPECT_THAT(MessageBoxes(), ElementsAre(HasSubstr(row.description)));
  EXPECT_EQ(form.Picture() != nullptr, row.background);
  ExpectReleasedInOrder();

  // symlink_status lets a link named pictemp count by itself, whatever it points to.
  const bool exists = fs::exists(fs::symlink_status(pictemp));
  switch (row.pictemp) {
    case Left::Absent:
    case Left::Deleted:
      EXPECT_FALSE(exists);
      break;
    case Left::Empty:
      ASSERT_TRUE(exists);
      EXPECT_EQ(fs::file_size(pictemp), 0u);
      break;
    case Left::PartlyWritten: {
      // Every byte the system took before the failing write, which came before any Close.
      ASSERT_TRUE(exists);
      const ado::Bytes& value = database().images["BG1024"].bytes;
      // 2500 bytes are requested as 500, 1000, 1000; under the 1200-byte limit the second write
      // stops after 700 bytes, so 500 + 700 = 1200 bytes remain.
      EXPECT_EQ(ReadFile(pictemp), ado::Bytes(value.begin(), value.begin() + 1200));
      EXPECT_TRUE(runtime.CallsOf("Close").empty());
      break;
    }
    case Left::Complete:
      ASSERT_TRUE(exists);
      EXPECT_EQ(ReadFile(pictemp), database().images["BG1024"].bytes);
      break;
    case Left::LinkUntouched:
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(pictemp)));
      EXPECT_EQ(ReadFile(work_ / "target"), ado::Bytes({'k', 'e', 'e', 'p'}));
      break;
  }
  EXPECT_EQ(HeldOpen(pictemp), row.leftOpen);
  // On the error path the recordset is released without a Close, unless Close itself failed.
  if (!row.background) {
    EXPECT_FALSE(Logged("Recordset.Close"));
  }
}

// Failures before pictemp is opened leave nothing; failures between the open and Close leave it
// open and empty or partly written; a failed load leaves it closed; failures of Kill or
// Recordset.Close keep the background. 32,768,000 gives 32,768 chunks of 1000 and reports
// Overflow.
const FailureCase kFailures[] = {
    {"DatabaseMissing", [](BackgroundStep& step) { step.runtime.appPath = "/nowhere"; },
     "/nowhere/resources.rc", false, Left::Absent, false},
    {"WrongPassword", [](BackgroundStep& step) { step.password.value = "pictureS"; },
     "Not a valid password", false, Left::Absent, false},
    {"EmptyPassword", [](BackgroundStep& step) { step.password.value.clear(); },
     "Not a valid password", false, Left::Absent, false},
    {"CredentialStoreUnreachable",
     [](BackgroundStep& step) {
       // The password setting's read throws this error instead of returning a value.
       step.password.failure = RuntimeError("The credential store cannot be reached");
     },
     "The credential store cannot be reached", false, Left::Absent, false},
    {"ProviderUnavailable",
     [](BackgroundStep& step) {
       step.provider.FailOn("CreateConnection", RuntimeError("Provider cannot be found."));
     },
     "Provider cannot be found.", false, Left::Absent, false},
    {"WorkingDirectoryUnwritable",
     [](BackgroundStep& step) {
       // The superuser may write anywhere but in a directory such as /proc.
       if (::geteuid() == 0) {
         // Moving into /proc leaves work_ untouched, and the fixture's destructor returns to the
         // previous directory.
         fs::current_path("/proc");
       } else {
         // Read and search without write, so pictemp cannot be created; the destructor gives
         // owner_all back.
         fs::permissions(step.work_, fs::perms::owner_read | fs::perms::owner_exec);
       }
     },
     "\"pictemp\"", false, Left::Absent, false},
    {"PictempIsASymbolicLink",
     [](BackgroundStep& step) {
       WriteFile(step.work_ / "target", {'k', 'e', 'e', 'p'});
       // The relative target makes the link resolve inside work_, where the test then checks that
       // "keep" was not overwritten.
       fs::create_symlink("target", step.work_ / "pictemp");
     },
     "symbolic link", false, Left::LinkUntouched, false},
    {"NoMatchingRow", [](BackgroundStep& step) { step.database().images.erase("BG1024"); },
     "current record", false, Left::Empty, true},
    {"SizeOf32768000",
     [](BackgroundStep& step) { step.database().images["BG1024"].size = 32'768'000; }, "Overflow",
     false, Left::Empty, true},
    {"NegativeSize", [](BackgroundStep& step) { step.database().images["BG1024"].size = -1; },
     "out of acceptable range", false, Left::Empty, true, true},
    {"ChunkRequestFails",
     [](BackgroundStep& step) {
       step.database().images["BG1024"].bytes = Pattern(2500);
       // The first request fails, so nothing is written and pictemp stays empty and open.
       step.provider.FailOn("GetChunk", RuntimeError("Unspecified error"));
     },
     "Unspecified error", false, Left::Empty, true},
    {"WriteFailsPartWay",
     [](BackgroundStep& step) {
       step.database().images["BG1024"].bytes = Pattern(2500);
       // From the open on, no file may grow past 1200 bytes: the second request's write
       // stops short and fails, so the step never reaches Close.
       step.runtime.Before("OpenForBinaryWrite", [&step] {
         // The signal is ignored so that passing the limit makes the write fail with an error
         // instead of ending the process.
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit limit{};
         getrlimit(RLIMIT_FSIZE, &limit);
         // Only the soft limit drops to 1200 bytes; the hard limit stays, so the old value can be
         // set again.
         const rlimit small{1200, limit.rlim_max};
         setrlimit(RLIMIT_FSIZE, &small);
         // The limit is restored when the error is shown, before the test reads the files back.
         step.runtime.Before("MsgBox", [limit] { setrlimit(RLIMIT_FSIZE, &limit); });
       });
     },
     "Disk full", false, Left::PartlyWritten, true},
    {"EmptyValue", [](BackgroundStep& step) { step.database().images["BG1024"].bytes.clear(); },
     "Invalid picture", false, Left::Empty, false},
    {"NotAPicture",
     [](BackgroundStep& step) { step.database().images["BG1024"].bytes = Pattern(2500); },
     "Invalid picture", false, Left::Complete, false},
    {"PictempCannotBeDeleted",
     [](BackgroundStep& step) {
       // Kill comes after LoadPicture, so the background is already set and pictemp stays
       // complete.
       step.runtime.FailOn("Kill", RuntimeError("Permission denied: \"pictemp\"", 70));
     },
     "Permission denied", true, Left::Complete, false},
    {"RecordsetFailsToClose",
     [](BackgroundStep& step) {
       // The row expects the background to be set and pictemp already deleted when this Close
       // fails, with its message still shown.
       step.provider.FailOn("Recordset.Close", RuntimeError("Operation is not allowed."));
     },
     "Operation is not allowed.", true, Left::Deleted, false},
};

// Each row's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Rows, FailureTable, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Files in place before the step ---------------------------------------------------------

TEST_F(BackgroundStep, EmptiesALongerPictempBeforeWritingIt) {
  // Longer than the picture, so that any byte the open did not clear would still follow the
  // picture when the file is loaded; a shorter file would be hidden by the bytes written over it.
  const std::size_t pictureSize = database().images["BG1024"].bytes.size();
  // Pattern bytes are no picture, so any of them left behind the JPEG would change the loaded
  // bytes.
  WriteFile(Pictemp(), Pattern(pictureSize + 50'000));
  Run();
  EXPECT_THAT(MessageBoxes(), ElementsAre());
  EXPECT_EQ(loadedBytes, database().images["BG1024"].bytes);
  EXPECT_FALSE(fs::exists(Pictemp()));
}

TEST_F(BackgroundStep, ADanglingLinkCreatesNothingAtItsTarget) {
  // The link's target does not exist, so opening through it would create a file there.
  fs::create_symlink(work_ / "elsewhere", Pictemp());
  Run();
  EXPECT_THAT(MessageBoxes(), ElementsAre(HasSubstr("symbolic link")));
  EXPECT_FALSE(fs::exists(work_ / "elsewhere"));
}

TEST_F(BackgroundStep, ReadsTheDatabaseFromTheProgramDirectoryAndWritesPictempInTheWorkingOne) {
  // A directory apart from the working one, so the test can tell which directory each file went
  // to.
  QTemporaryDir program;
  runtime.appPath = program.path().toStdString();
  database().path = runtime.appPath + "/resources.rc";
  Run();
  fs::remove(database().path);  // the only file the program directory held

  EXPECT_THAT(MessageBoxes(), ElementsAre());
  EXPECT_THAT(provider.Log().calls[1].text,
              HasSubstr("Data Source=" + runtime.appPath + "/resources.rc;"));
  EXPECT_EQ(loadedBytes, database().images["BG1024"].bytes);  // read from the working directory
  // An empty program directory shows that pictemp was written only in the working directory.
  EXPECT_TRUE(fs::is_empty(runtime.appPath));
  EXPECT_FALSE(fs::exists(Pictemp()));
  ASSERT_NE(form.Picture(), nullptr);
}

// Program directories whose names the connection string would otherwise misread: each opens the
// resources.rc inside it.
TEST_F(BackgroundStep, OpensTheDatabaseInADirectoryOfAnyName) {
  if (!gJetDatabase) {
    GTEST_SKIP() << "the path is read back by the real connection-string parser";
  }
  // Each name holds characters that carry meaning in a connection string: a semicolon, quotes,
  // leading and trailing spaces, or an equals sign.
  for (const char* name : {"semi;colon", "it's", "say \"hi\"", "a'b\"c", " blank ", "x=y"}) {
    SCOPED_TRACE(name);
    const fs::path program = fs::path(programDirectory_.path().toStdString()) / name;
    fs::create_directory(program);
    // A fresh recording and an empty form each time, so a message box or picture from an earlier
    // name cannot satisfy the checks.
    runtime = RecordingRuntime(qt.get());
    runtime.appPath = program.string();
    database().path = runtime.appPath + "/resources.rc";
    form = PictureSlot();
    Run();
    EXPECT_THAT(MessageBoxes(), ElementsAre());
    ASSERT_NE(form.Picture(), nullptr);
    EXPECT_EQ(form.Picture()->Width(), 1024);
  }
}

TEST_F(BackgroundStep, QuotesAPasswordThatWouldOtherwiseAddAKey) {
  // The setting and the real file both hold the password unquoted.
  password.value = jetPassword = "x;Data Source=/o";
  // The in-memory table holds the quoted form that the step is expected to send.
  database().password = "\"x;Data Source=/o\"";
  Run();
  EXPECT_THAT(MessageBoxes(), ElementsAre());
  // Quoted, the semicolon and "Data Source=" stay inside the password instead of adding a key.
  EXPECT_THAT(provider.Log().calls[1].text, ::testing::EndsWith("Password = \"x;Data Source=/o\""));
}

}  // namespace
