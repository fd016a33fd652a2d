#include "MainFormLoad.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ResourceConnectionString.h"
#include "platform/Error.h"
#include "platform/Numeric.h"

namespace resources {
namespace {

constexpr std::string_view kDatabaseFileName = "resources.rc";
constexpr std::string_view kQueryBg800 =
    "Select * FROM Images WHERE ParamName='BG800' and ParamType=1";
constexpr std::string_view kQueryBg1024 =
    "Select * FROM Images WHERE ParamName='BG1024' and ParamType=1";
constexpr std::string_view kValueColumn = "ParamValue";
constexpr char kTemporaryFile[] = "pictemp";
constexpr int kFileNumber = 1;
constexpr std::int32_t kChunkSize = 1000;
constexpr char kMessageTitle[] = "ozKALDRA";

// Each request looks the field up anew through the recordset's Fields; the read position
// belongs to the row, so every request goes on where the previous one stopped.
ado::Bytes NextChunk(ado::Recordset& recordset, std::int32_t length) {
  return recordset.GetFields().Item(kValueColumn)->GetChunk(length);
}

}  // namespace

void MainFormLoad(platform::Runtime& runtime, ado::Provider& provider, PasswordSetting& password,
                  platform::PictureHolder& form) {
  // Declared outside the trap so that both live until the step ends, after any message box,
  // and are released recordset first.
  std::unique_ptr<ado::Connection> connection;
  std::unique_ptr<ado::Recordset> recordset;

  try {
    std::string databasePath = runtime.AppPath();
    databasePath += platform::kPathSeparator;
    databasePath += kDatabaseFileName;

    connection = provider.CreateConnection();
    connection->SetConnectionString(BuildConnectionString(databasePath, password.Read()));
    connection->Open();

    // Read in this order: the screen's width, then its twips per pixel.
    const float screenWidth = runtime.ScreenWidth();
    const float twipsPerPixelX = runtime.ScreenTwipsPerPixelX();
    const float widthInPixels = platform::DivideSingle(screenWidth, twipsPerPixelX);
    const std::string_view query = widthInPixels == 800.0f ? kQueryBg800 : kQueryBg1024;

    recordset = provider.CreateRecordset();
    recordset->Open(query, *connection, ado::kOpenKeyset, ado::kLockOptimistic,
                    ado::kCmdUnspecified);

    runtime.OpenForBinaryWrite(kTemporaryFile, kFileNumber);

    const std::int32_t size = recordset->GetFields().Item(kValueColumn)->ActualSize();
    const std::int16_t count = platform::ToInteger16(size / kChunkSize);
    const std::int32_t remainder = size - kChunkSize * count;

    runtime.Put(kFileNumber, NextChunk(*recordset, remainder));
    // A 16-bit counter up to count - 1; count is at most 32,767, so its steps never overflow.
    const std::int16_t last = platform::AddInteger16(count, -1);
    for (std::int16_t chunk = 0; chunk <= last; chunk = platform::AddInteger16(chunk, 1)) {
      runtime.Put(kFileNumber, NextChunk(*recordset, kChunkSize));
    }

    runtime.Close(kFileNumber);

    form.SetPicture(runtime.LoadPicture(kTemporaryFile));
    runtime.Kill(kTemporaryFile);
    recordset->Close();
  } catch (const platform::RuntimeError& error) {
    runtime.MsgBox(error.Description(), platform::msgbox::kOkOnly | platform::msgbox::kInformation,
                   kMessageTitle);
  }

  recordset.reset();
  connection.reset();
}

}  // namespace resources
