// Database bytes through the whole read path: Open, Recordset.Open, ActualSize, GetChunk.
// libmdb opens files by name, so the bytes go into an anonymous memory file first.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "Ado.h"
#include "JetProvider.h"
#include "platform/Error.h"

namespace {

struct Read {
  const char* query;
  const char* columns[3];
};

// The background step's query, and queries that reach the sample files' tables.
constexpr Read kReads[] = {
    {"Select * FROM Images WHERE ParamName='BG800' and ParamType=1", {"ParamValue"}},
    {"Select * FROM Table1", {"Data", "col1", "A"}},
    {"Select * FROM Categories", {"Picture", "Description"}},
    {"Select * FROM Employees WHERE EmployeeID=1", {"Photo", "Notes"}},
};

void Exercise(ado::Provider& provider, const std::string& path) {
  auto connection = provider.CreateConnection();
  connection->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path +
                                  ";Persist Security Info=False;Jet OLEDB:Database Password = ");
  try {
    connection->Open();
  } catch (const platform::RuntimeError&) {
    return;
  }
  for (const Read& read : kReads) {
    try {
      auto recordset = provider.CreateRecordset();
      recordset->Open(read.query, *connection, ado::kOpenKeyset, ado::kLockOptimistic,
                      ado::kCmdUnspecified);
      for (const char* column : read.columns) {
        if (!column)
          continue;
        try {
          const std::int32_t size = recordset->GetFields().Item(column)->ActualSize();
          if (size < 0)
            continue;
          recordset->GetFields().Item(column)->GetChunk(size % 1000);
          for (std::int32_t i = 0; i < size / 1000; ++i) {
            recordset->GetFields().Item(column)->GetChunk(1000);
          }
        } catch (const platform::RuntimeError&) {
        }
      }
      recordset->Close();
    } catch (const platform::RuntimeError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("jetfuzz", 0);
  if (fd < 0)
    return 0;
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0)
      break;
    written += static_cast<std::size_t>(n);
  }
  if (written == size) {
    static auto provider = resources::MakeJetProvider();
    Exercise(*provider, "/proc/self/fd/" + std::to_string(fd));
  }
  ::close(fd);
  return 0;
}
