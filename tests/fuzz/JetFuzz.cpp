// Database bytes through the whole read path: Open with a password, Recordset.Open with a query,
// ActualSize and GetChunk in varied sizes. libmdb opens files by name, so the database goes
// into an anonymous memory file first.
//
// An input is a database followed by a trailer shorter than one page, which steers the run:
//   byte 0      the query: one of kQueries, or the trailer's remaining text after the password
//   byte 1      the sizes GetChunk is asked for: one of kChunkPlans
//   byte 2      the password's length, then the password itself (UTF-8)
// A file without a trailer runs the background step's query, in its requests, with no password.
// Seeds of protected databases carry their password in the trailer (see run-fuzz.sh).

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Ado.h"
#include "JetProvider.h"
#include "ResourceConnectionString.h"
#include "platform/Error.h"

namespace {

constexpr const char* kQueries[] = {
    // The background step's two queries, first, as a file without a trailer uses the first.
    "Select * FROM Images WHERE ParamName='BG800' and ParamType=1",
    "Select * FROM Images WHERE ParamName='BG1024' and ParamType=1",
    // Other SELECTs on the writer's table and the samples' tables.
    "select ParamValue from Images where ParamName like 'bg%' and ParamType>0",
    "Select * FROM Images WHERE ParamName<>'BG800' and ParamType<2",
    "Select * FROM Images WHERE ParamName='bg800' or ParamType=2",
    "Select * FROM Images WHERE ParamValue is null",
    "select top 1 * from Images",
    "Select * FROM Table1",
    "Select * FROM Table1 WHERE Data='Two' and ID=2",
    "select * from Table1 where H>1 and C=2",
    "Select * FROM Categories WHERE CategoryID=2",
    "Select * FROM Employees WHERE EmployeeID=1",
    "select * from MSysObjects",
    // Statements that are refused.
    "LIST TABLES",
    "DESCRIBE TABLE Images",
    "select count(*) from Images",
    "CONNECT TO resources.rc",
    "DISCONNECT",
    // Broken text.
    "Select * FROM",
    "Select * FROM Images WHERE (ParamName='BG800'",
    "Select * FROM Images WHERE ParamName='BG800",
    "Select * FROM Nope WHERE Nope=1",
    "",
};
constexpr std::size_t kQueryCount = sizeof kQueries / sizeof kQueries[0];
constexpr std::uint8_t kFreeQuery = 255;

constexpr const char* kColumns[] = {"ParamValue", "ParamName", "Data", "Picture",
                                    "Photo",      "Notes",     "A",    "col1"};

// How a value is requested. kStep: as the background step does, the remainder of the size by
// 1000 first, then whole chunks of 1000.
enum class ChunkPlan { kStep, kOne, kOdd, kPage, kLarge, kZeroThenAll };
constexpr ChunkPlan kChunkPlans[] = {ChunkPlan::kStep, ChunkPlan::kOne,   ChunkPlan::kOdd,
                                     ChunkPlan::kPage, ChunkPlan::kLarge, ChunkPlan::kZeroThenAll};

struct Steering {
  std::string query = kQueries[0];
  ChunkPlan plan = ChunkPlan::kStep;
  std::string password;
};

// Splits the input into the database's whole pages and the trailer after them. The page size
// follows the format byte of page 0 (Jet 3: 2048 bytes, else 4096).
std::size_t DatabaseLength(const std::uint8_t* data, std::size_t size) {
  const std::size_t pageSize = size > 0x14 && data[0x14] == 0 ? 2048 : 4096;
  return size < pageSize ? size : size - size % pageSize;
}

Steering Steer(const std::uint8_t* trailer, std::size_t length) {
  Steering steering;
  if (length == 0)
    return steering;
  // 255 takes the rest of the trailer as the query; any other value one of the dictionary's.
  const bool freeText = trailer[0] == kFreeQuery;
  const std::size_t queryChoice = trailer[0] % kQueryCount;
  if (length > 1)
    steering.plan = kChunkPlans[trailer[1] % (sizeof kChunkPlans / sizeof kChunkPlans[0])];
  std::size_t at = 2;
  if (length > at) {
    const std::size_t passwordLength = std::min<std::size_t>(trailer[at], length - at - 1);
    steering.password.assign(reinterpret_cast<const char*>(trailer + at + 1), passwordLength);
    at += 1 + passwordLength;
  }
  if (!freeText) {
    steering.query = kQueries[queryChoice];
  } else {
    steering.query.assign(reinterpret_cast<const char*>(trailer) + std::min(at, length),
                          length - std::min(at, length));
  }
  return steering;
}

void ReadValue(ado::Recordset& recordset, const char* column, ChunkPlan plan) {
  const std::int32_t size = recordset.GetFields().Item(column)->ActualSize();
  if (size < 0)
    return;
  auto chunk = [&](std::int32_t length) {
    return recordset.GetFields().Item(column)->GetChunk(length);
  };
  switch (plan) {
    case ChunkPlan::kStep:
      chunk(size % 1000);
      for (std::int32_t i = 0; i < size / 1000; ++i)
        chunk(1000);
      return;
    case ChunkPlan::kZeroThenAll:
      chunk(0);
      chunk(size);
      chunk(1);
      return;
    default:
      break;
  }
  const std::int32_t length = plan == ChunkPlan::kOne    ? 1
                              : plan == ChunkPlan::kOdd  ? 333
                              : plan == ChunkPlan::kPage ? 4096
                                                         : 1 << 20;
  while (!chunk(length).empty()) {
  }
}

void Exercise(ado::Provider& provider, const std::string& path, const Steering& steering) {
  auto connection = provider.CreateConnection();
  // Built as the program builds it: a password the input makes up stays a password.
  connection->SetConnectionString(resources::BuildConnectionString(path, steering.password));
  try {
    connection->Open();
  } catch (const platform::RuntimeError&) {
    return;
  }
  try {
    auto recordset = provider.CreateRecordset();
    recordset->Open(steering.query, *connection, ado::kOpenKeyset, ado::kLockOptimistic,
                    ado::kCmdUnspecified);
    for (const char* column : kColumns) {
      try {
        ReadValue(*recordset, column, steering.plan);
      } catch (const platform::RuntimeError&) {
      }
    }
    recordset->Close();
  } catch (const platform::RuntimeError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t databaseLength = DatabaseLength(data, size);
  const Steering steering = Steer(data + databaseLength, size - databaseLength);
  const int fd = ::memfd_create("jetfuzz", 0);
  if (fd < 0)
    return 0;
  std::size_t written = 0;
  while (written < databaseLength) {
    const ssize_t n = ::write(fd, data + written, databaseLength - written);
    if (n <= 0)
      break;
    written += static_cast<std::size_t>(n);
  }
  if (written == databaseLength) {
    static auto provider = resources::MakeJetProvider();
    Exercise(*provider, "/proc/self/fd/" + std::to_string(fd), steering);
  }
  ::close(fd);
  return 0;
}
