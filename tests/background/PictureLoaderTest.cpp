// The Qt runtime's file operations and picture loader, on real files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <set>
#include <string_view>

#include "Fixtures.h"
#include "LoadedImagePlugins.h"
#include "platform/Error.h"
#include "platform/MdiForm.h"

namespace {

using testing_support::LoadedImagePlugins;

namespace fs = std::filesystem;
using background_test::Encode;
using background_test::Gradient;
using background_test::Pattern;
using background_test::ReadFile;
using background_test::WriteFile;
using ::testing::HasSubstr;

// A fixture that runs each test inside a fresh temporary directory, so relative names such as
// "pictemp" land there and nowhere else. The members are declared in the order the setup needs:
// the temporary directory is created before the constructor body changes into it, and the runtime
// is destroyed first.
class InWorkingDirectory : public ::testing::Test {
 protected:
  // previous_ is set in the initializer list, before the directory change, so the destructor can
  // always return to where the test started.
  InWorkingDirectory() : previous_(fs::current_path()) {
    work_ = workDirectory_.path().toStdString();
    fs::current_path(work_);
  }
  // The destructor body runs before the members are destroyed, so the process leaves the temporary
  // directory before workDirectory_ removes it.
  ~InWorkingDirectory() override { fs::current_path(previous_); }

  // The failure's description, or an empty text when the call succeeded.
  template <typename Call>
  static std::string Failure(Call call) {
    // Only platform::RuntimeError is caught here; any other exception passes through and fails the
    // test on its own.
    try {
      call();
    } catch (const platform::RuntimeError& error) {
      return error.Description();
    }
    // An empty result can also mean a failure whose description was empty; the callers here only
    // compare against non-empty texts.
    return {};
  }

  QTemporaryDir workDirectory_;
  fs::path previous_;
  fs::path work_;
  // A real Qt runtime, not a recording one, so each test exercises actual file and image handling.
  std::unique_ptr<platform::Runtime> runtime = platform::MakeQtRuntime();
};

// --- LoadPicture ----------------------------------------------------------------------------

// A 4 by 2 BMP with 8-bit run-length-encoded rows: two runs per row, an end of line after each
// row and an end of bitmap at the close.
ado::Bytes Rle8Bitmap() {
  const std::vector<std::uint8_t> data = {2, 1, 2, 2, 0, 0, 4, 3, 0, 0, 0, 1};
  const std::uint32_t paletteSize = 4 * 4;
  // The pixel data starts after the 14-byte file header, the 40-byte info header and four 4-byte
  // palette entries: 14 + 40 + 16 = 70. With the 12 data bytes, the file is 82 bytes long.
  const std::uint32_t offset = 14 + 40 + paletteSize;
  const std::uint32_t total = offset + static_cast<std::uint32_t>(data.size());
  ado::Bytes bytes;
  // BMP fields are little-endian, so each value is written low byte first; put32 writes its low
  // half before its high half.
  auto put16 = [&](std::uint32_t v) {
    bytes.push_back(v & 0xFF);
    bytes.push_back((v >> 8) & 0xFF);
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  bytes.push_back('B');
  bytes.push_back('M');
  // This is the file header: the total size, four reserved bytes, then the offset of the pixel
  // data.
  put32(total);
  put32(0);
  put32(offset);
  put32(40);  // BITMAPINFOHEADER
  // The info header holds width 4 and height 2, one plane, 8 bits per pixel and RLE8 compression.
  // After that come the size of the compressed data, the two resolution fields, and a palette of 4
  // entries with no entry marked important.
  put32(4);
  put32(2);
  put16(1);
  put16(8);
  put32(1);  // BI_RLE8
  put32(static_cast<std::uint32_t>(data.size()));
  put32(2835);
  put32(2835);
  put32(4);
  put32(0);
  // Each palette entry is stored as four little-endian bytes; the order of the colours only
  // decides which index maps to which colour.
  for (std::uint32_t colour : {0x000000u, 0xFF0000u, 0x00FF00u, 0x0000FFu}) {
    put32(colour);
  }
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// A 1 by 1 GIF89a (Qt writes no GIF).
ado::Bytes TinyGif() {
  return {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
          0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
}

// The icon file turned into a cursor file: type 2, and a hot spot where an icon keeps its
// planes and bit count.
ado::Bytes CursorFrom(ado::Bytes icon) {
  // An ICO starts with two reserved bytes, then a type (1 for icon, 2 for cursor), then an image
  // count. The first directory entry begins at byte 6. Only the low byte of the type changes here.
  icon[2] = 2;
  // Bytes 4 to 7 of a directory entry hold planes and bit count in an icon, but hold the hot
  // spot's x and y in a cursor. Writing 1 to the low bytes and 0 to the high bytes gives a hot
  // spot of (1, 1).
  icon[6 + 4] = 1;  // hot spot x
  icon[6 + 6] = 1;  // hot spot y
  icon[6 + 5] = icon[6 + 7] = 0;
  return icon;
}

// A BMP header that claims 30,000 by 30,000 pixels of 32 bits: 3.6 GB once decoded.
ado::Bytes HugeBitmapHeader() {
  // The bytes start as a valid 2 by 2 BMP, so only the declared size is wrong. Offsets 18 and 22
  // are the width and height fields: 14 bytes of file header, plus 4 and 8 bytes into the info
  // header.
  ado::Bytes bytes = Encode(Gradient(2, 2), "BMP");
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
  };
  // 30000 × 30000 pixels × 4 bytes = 3.6e9 bytes, so the loader must refuse the picture before it
  // tries to allocate that much.
  put32(18, 30000);
  put32(22, 30000);
  return bytes;
}

struct PictureCase {
  const char* name;
  // This is a function rather than bytes, so each case builds its picture only when it runs,
  // inside the fixture's directory.
  std::function<ado::Bytes()> bytes;
  int width;                // 0: the load fails
  const char* description;  // a part of the failure's text
};

void PrintTo(const PictureCase& value, std::ostream* out) {
  *out << value.name;
}

class LoadPictureByContent : public InWorkingDirectory,
                             public ::testing::WithParamInterface<PictureCase> {};

// Each case writes its bytes to "pictemp", the name the loader is given. A positive width means
// the load must succeed at that width; otherwise it must fail with an "Invalid picture" text.
TEST_P(LoadPictureByContent, DecodesTheKnownFormatsAndRefusesEverythingElse) {
  WriteFile(work_ / "pictemp", GetParam().bytes());
  if (GetParam().width > 0) {
    const platform::PictureRef picture = runtime->LoadPicture("pictemp");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), GetParam().width);
    return;
  }
  const std::string failure = Failure([&] { runtime->LoadPicture("pictemp"); });
  EXPECT_THAT(failure, HasSubstr("Invalid picture"));
  // An empty description matches any text, so the TruncatedPng and AboveTheAllocationLimit cases
  // only check the "Invalid picture" part.
  EXPECT_THAT(failure, HasSubstr(GetParam().description));
}

// The SVG and PBM cases are formats Qt could decode through plugins, but the loader is expected to
// refuse them with the same message as unrecognised bytes.
INSTANTIATE_TEST_SUITE_P(
    Formats, LoadPictureByContent,
    ::testing::Values(
        PictureCase{"Bmp", [] { return Encode(Gradient(33, 7), "BMP"); }, 33, ""},
        PictureCase{"BmpRle8", Rle8Bitmap, 4, ""}, PictureCase{"Gif", TinyGif, 1, ""},
        PictureCase{"Jpeg", [] { return Encode(Gradient(40, 30), "JPEG"); }, 40, ""},
        PictureCase{"Png", [] { return Encode(Gradient(17, 5), "PNG"); }, 17, ""},
        PictureCase{"Ico", [] { return Encode(Gradient(32, 32), "ICO"); }, 32, ""},
        PictureCase{"Cur", [] { return CursorFrom(Encode(Gradient(32, 32), "ICO")); }, 32, ""},
        PictureCase{"Empty", [] { return ado::Bytes(); }, 0, "not a BMP, GIF, JPEG"},
        PictureCase{"Pattern", [] { return Pattern(2500); }, 0, "not a BMP, GIF, JPEG"},
        PictureCase{"Svg",
                    [] {
                      const std::string svg =
                          "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>";
                      return ado::Bytes(svg.begin(), svg.end());
                    },
                    0, "not a BMP, GIF, JPEG"},
        PictureCase{"Pbm",
                    [] {
                      const std::string pbm = "P1\n2 1\n0 1\n";
                      return ado::Bytes(pbm.begin(), pbm.end());
                    },
                    0, "not a BMP, GIF, JPEG"},
        PictureCase{"TruncatedPng",
                    [] {
                      ado::Bytes png = Encode(Gradient(64, 64), "PNG");
                      // Cutting the PNG to 60 bytes keeps a valid signature and header but loses
                      // the image data, so decoding starts and then fails.
                      png.resize(60);
                      return png;
                    },
                    0, ""},
        PictureCase{"AboveTheAllocationLimit", HugeBitmapHeader, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Pictures as bytes, made without Qt's image writers, which load plugins of their own.
ado::Bytes RedPng() {
  return {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x01, 0x03, 0x00, 0x00,
      0x00, 0x48, 0x78, 0x9F, 0x67, 0x00, 0x00, 0x00, 0x03, 0x50, 0x4C, 0x54, 0x45, 0xFF,
      0x00, 0x00, 0x19, 0xE2, 0x09, 0x37, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54,
      0x08, 0xD7, 0x63, 0x60, 0x60, 0x60, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x27, 0x34,
      0x27, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
  };
}

// The JPEG is kept as literal bytes, like RedPng, and its case allows only libqjpeg.so to be newly
// loaded.
ado::Bytes RedJpeg() {
  return {
      0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00,
      0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x10, 0x0B, 0x0C, 0x0E, 0x0C,
      0x0A, 0x10, 0x0E, 0x0D, 0x0E, 0x12, 0x11, 0x10, 0x13, 0x18, 0x28, 0x1A, 0x18, 0x16, 0x16,
      0x18, 0x31, 0x23, 0x25, 0x1D, 0x28, 0x3A, 0x33, 0x3D, 0x3C, 0x39, 0x33, 0x38, 0x37, 0x40,
      0x48, 0x5C, 0x4E, 0x40, 0x44, 0x57, 0x45, 0x37, 0x38, 0x50, 0x6D, 0x51, 0x57, 0x5F, 0x62,
      0x67, 0x68, 0x67, 0x3E, 0x4D, 0x71, 0x79, 0x70, 0x64, 0x78, 0x5C, 0x65, 0x67, 0x63, 0xFF,
      0xDB, 0x00, 0x43, 0x01, 0x11, 0x12, 0x12, 0x18, 0x15, 0x18, 0x2F, 0x1A, 0x1A, 0x2F, 0x63,
      0x42, 0x38, 0x42, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
      0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
      0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
      0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x02,
      0x00, 0x02, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xC4, 0x00,
      0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x05, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC4, 0x00,
      0x15, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x05, 0x06, 0xFF, 0xC4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00,
      0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00, 0x8A, 0x00, 0xB5, 0xE3,
      0xFF, 0xD9,
  };
}

ado::Bytes BuiltIcon() {
  // This reads from Qt's resource system, so it needs the icon compiled into the test binary. On
  // failure EXPECT_TRUE records the error and the function returns empty bytes.
  QFile icon(QStringLiteral(":/ozkaldra/images/03.ico"));
  EXPECT_TRUE(icon.open(QIODevice::ReadOnly));
  const QByteArray bytes = icon.readAll();
  return ado::Bytes(bytes.begin(), bytes.end());
}

struct PluginCase {
  const char* name;
  std::function<ado::Bytes()> bytes;
  // Plugins loaded before the call are not checked, so only what this one decode loads has to be
  // in this set.
  std::set<std::string> allowed;  // the plugins its decoding may load
};

void PrintTo(const PluginCase& value, std::ostream* out) {
  *out << value.name;
}

class LoadPicturePlugins : public InWorkingDirectory,
                           public ::testing::WithParamInterface<PluginCase> {};

// Each format is read by its own reader alone: Qt's other image plugins stay unloaded.
TEST_P(LoadPicturePlugins, LoadsNoImagePluginButTheFormatsOwn) {
  WriteFile(work_ / "pictemp", GetParam().bytes());
  // Plugins that were already loaded before the call are excluded, so only plugins newly loaded by
  // this decode are counted.
  const std::set<std::string> before = LoadedImagePlugins();
  // libqsvg.so being loaded shows that an earlier test in the same process has loaded plugins
  // already, which would hide any extra load made by this call.
  if (before.contains("libqsvg.so")) {
    GTEST_SKIP() << "needs a process of its own, as ctest runs it";
  }
  runtime->LoadPicture("pictemp");
  for (const std::string& plugin : LoadedImagePlugins()) {
    if (!before.contains(plugin)) {
      EXPECT_TRUE(GetParam().allowed.contains(plugin)) << plugin << " was loaded";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LoadPicturePlugins,
    ::testing::Values(PluginCase{"Bmp", Rle8Bitmap, {}}, PluginCase{"Png", RedPng, {}},
                      PluginCase{"Gif", TinyGif, {"libqgif.so"}},
                      PluginCase{"Jpeg", RedJpeg, {"libqjpeg.so"}},
                      PluginCase{"Ico", BuiltIcon, {"libqico.so"}},
                      PluginCase{"Cur", [] { return CursorFrom(BuiltIcon()); }, {"libqico.so"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InWorkingDirectory, LoadPictureGoesByContentNotByName) {
  // PNG bytes are stored under a .bmp name; reading a width of 21 shows the content chose the
  // decoder, not the extension.
  WriteFile(work_ / "picture.bmp", Encode(Gradient(21, 3), "PNG"));
  EXPECT_EQ(runtime->LoadPicture("picture.bmp")->Width(), 21);
}

TEST_F(InWorkingDirectory, LoadPictureDoesNotFollowASymbolicLink) {
  WriteFile(work_ / "real.png", Encode(Gradient(8, 8), "PNG"));
  // The link points to a valid PNG, so the only reason for the failure can be the link itself.
  fs::create_symlink("real.png", work_ / "pictemp");
  EXPECT_THAT(Failure([&] { runtime->LoadPicture("pictemp"); }), HasSubstr("symbolic link"));
}

// --- Binary output --------------------------------------------------------------------------

TEST_F(InWorkingDirectory, OpenCreatesAMissingFileEmptiesAnExistingOneAndPutAppends) {
  // A file that does not exist is created empty, at size 0, before anything is written to it.
  runtime->OpenForBinaryWrite("pictemp", 1);
  EXPECT_EQ(fs::file_size(work_ / "pictemp"), 0u);
  runtime->Close(1);

  // A 5000-byte file is truncated to 0 when opened, and the empty Put between the two others adds
  // nothing.
  WriteFile(work_ / "pictemp", Pattern(5000));
  runtime->OpenForBinaryWrite("pictemp", 1);
  EXPECT_EQ(fs::file_size(work_ / "pictemp"), 0u);
  const ado::Bytes first = {1, 2, 3};
  const ado::Bytes second = {4, 5};
  runtime->Put(1, first);
  runtime->Put(1, {});
  runtime->Put(1, second);
  runtime->Close(1);
  EXPECT_EQ(ReadFile(work_ / "pictemp"), ado::Bytes({1, 2, 3, 4, 5}));

  // Small writes and one larger than any buffer keep their order.
  const ado::Bytes large = Pattern(200'000);
  ado::Bytes expected;
  runtime->OpenForBinaryWrite("pictemp", 1);
  // There are 70 chunks of 1000 to 1069 bytes: 70 × 1000 + (0 + … + 69) = 72,415 bytes. After the
  // 200,000-byte write and the final 3 bytes, the file must hold 272,418 bytes in the order they
  // were written.
  for (int i = 0; i < 70; ++i) {
    const ado::Bytes chunk = Pattern(1000 + static_cast<std::size_t>(i));
    runtime->Put(1, chunk);
    expected.insert(expected.end(), chunk.begin(), chunk.end());
  }
  runtime->Put(1, large);
  expected.insert(expected.end(), large.begin(), large.end());
  runtime->Put(1, first);
  expected.insert(expected.end(), first.begin(), first.end());
  runtime->Close(1);
  EXPECT_EQ(ReadFile(work_ / "pictemp"), expected);
}

TEST_F(InWorkingDirectory, OpenRefusesALinkAndSpecialFilesAndLeavesThemAsTheyAre) {
  WriteFile(work_ / "target", {'k', 'e', 'e', 'p'});
  // The link points to "target"; a refused open must not truncate the target through the link.
  fs::create_symlink("target", work_ / "pictemp");
  EXPECT_THAT(Failure([&] { runtime->OpenForBinaryWrite("pictemp", 1); }),
              HasSubstr("\"pictemp\" is a symbolic link"));
  EXPECT_EQ(ReadFile(work_ / "target"), ado::Bytes({'k', 'e', 'e', 'p'}));

  // A FIFO would block an ordinary open until a reader came.
  ASSERT_EQ(::mkfifo((work_ / "fifo").c_str(), 0600), 0);
  // The FIFO has no reader, so an open that blocked on it would hang this test instead of failing.
  EXPECT_THAT(Failure([&] { runtime->OpenForBinaryWrite("fifo", 1); }),
              HasSubstr("Path/File access error"));

  fs::create_directory(work_ / "folder");
  EXPECT_THAT(Failure([&] { runtime->OpenForBinaryWrite("folder", 1); }),
              HasSubstr("is a directory"));

  // None of these left file number 1 taken.
  runtime->OpenForBinaryWrite("free", 1);
  // The open of "free" just before succeeding on number 1 shows that none of the three refusals
  // left the number marked as in use.
  runtime->Close(1);
}

TEST_F(InWorkingDirectory, FileNumbersAndDeletionFailWithTheRuntimeErrors) {
  // Put and Close on a number that was never opened fail the same way.
  EXPECT_EQ(Failure([&] { runtime->Put(1, {}); }), "Bad file name or number");
  EXPECT_EQ(Failure([&] { runtime->Close(1); }), "Bad file name or number");
  runtime->OpenForBinaryWrite("a", 1);
  // A number stays taken until Close, even when the second open names a different file.
  EXPECT_EQ(Failure([&] { runtime->OpenForBinaryWrite("b", 1); }), "File already open");
  runtime->Close(1);
  EXPECT_EQ(Failure([&] { runtime->Kill("missing"); }), "File not found: \"missing\"");
  // Kill deletes the file that was closed just above, so the check on disk confirms that the
  // delete really took place.
  runtime->Kill("a");
  EXPECT_FALSE(fs::exists(work_ / "a"));
}

}  // namespace
