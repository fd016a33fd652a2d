// ozk_background_bench [ROUNDS [JPEG]]: times the background step over a real resource database
// against what it cannot do without, in one run, and prints the ratios:
//   1. a 1024-pixel-wide JPEG: the whole step against decoding the same JPEG with Qt alone
//      (goal: at most 1.3 times);
//   2. a 32,767,999-byte value: the whole step against `dd bs=1000` of the same bytes plus the
//      decode (goal: at most 1.5 times);
//   3. the step's peak memory above the decoded picture (goal: at most 16 MB).
// Each figure is the median of ROUNDS rounds (default 5), the two sides of a ratio alternating.
// The JPEG is a noisy 1024 by 768 picture made here (a hard case for the copy: about 450 KB),
// or the given file.

#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "JetWriter.h"
#include "RecordingRuntime.h"
#include "platform/MdiForm.h"
#include "resources/JetProvider.h"
#include "resources/MainFormLoad.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kPassword[] = "abcdefghi";

class FixedPassword final : public resources::PasswordSetting {
 public:
  std::string Read() override { return kPassword; }
};

// Runs the steps' screen as 1024 pixels wide, so BG1024 is read; everything else is the real
// Qt runtime's.
class BenchRuntime final : public platform::Runtime {
 public:
  explicit BenchRuntime(platform::Runtime& inner) : inner_(inner) {}
  std::string AppPath() override { return appPath; }
  float ScreenWidth() override { return 15360.0f; }
  float ScreenTwipsPerPixelX() override { return 15.0f; }
  void OpenForBinaryWrite(const std::string& name, int number) override {
    Timed(times.open, [&] { inner_.OpenForBinaryWrite(name, number); });
  }
  void Put(int number, std::span<const std::uint8_t> bytes) override {
    Timed(times.write, [&] { inner_.Put(number, bytes); });
  }
  void Close(int number) override {
    Timed(times.write, [&] { inner_.Close(number); });
  }
  void Kill(const std::string& name) override {
    Timed(times.kill, [&] { inner_.Kill(name); });
  }
  platform::PictureRef LoadPicture(const std::string& name) override {
    platform::PictureRef picture;
    Timed(times.decode, [&] { picture = inner_.LoadPicture(name); });
    return picture;
  }

  // Where a step's time went, in seconds; the rest is the data layer's.
  struct Times {
    double open, write, decode, kill;
  };
  static inline Times times{0, 0, 0, 0};
  template <typename Work>
  static void Timed(double& total, Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  void MsgBox(const std::string& prompt, int, const std::string&) override { failure = prompt; }
  [[noreturn]] void End() override { std::exit(1); }

  std::string appPath;
  std::string failure;

 private:
  platform::Runtime& inner_;
};

std::vector<std::uint8_t> PhotoLikeJpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int noise = static_cast<int>(random.bounded(48));
      line[x] = qRgb((x * 255 / width + noise) & 0xFF, (y * 255 / height + noise) & 0xFF,
                     ((x ^ y) + noise) & 0xFF);
    }
  }
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

double Seconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A program directory with resources.rc holding `value` as BG1024.
struct Database {
  QTemporaryDir directory;
  std::string Path() const { return directory.path().toStdString(); }
};

void MakeDatabase(const Database& database, const std::vector<std::uint8_t>& value) {
  jetwriter::WriteImagesDatabase(database.Path() + "/resources.rc",
                                 {{.name = "BG1024", .type = "1", .value = value}},
                                 {.password = kPassword});
}

// One run of the background step; fails loudly when the step did not set the picture.
platform::PictureRef RunStep(platform::Runtime& qt, const std::string& appPath) {
  BenchRuntime runtime(qt);
  runtime.appPath = appPath;
  const auto provider = resources::MakeJetProvider();
  FixedPassword password;
  testing_support::PictureSlot form;
  resources::MainFormLoad(runtime, *provider, password, form);
  if (form.Picture() == nullptr) {
    std::cerr << "the background step failed: " << runtime.failure << "\n";
    std::exit(1);
  }
  return form.Picture();
}

QImage DecodeWithQt(const QString& file) {
  QImageReader reader(file);
  QImage image = reader.read();
  if (image.isNull()) {
    std::cerr << "Qt could not decode " << file.toStdString() << "\n";
    std::exit(1);
  }
  return image;
}

void CopyWithDd(const std::string& from, const std::string& to) {
  const pid_t child = fork();
  if (child == 0) {
    const std::string in = "if=" + from;
    const std::string out = "of=" + to;
    execlp("dd", "dd", in.c_str(), out.c_str(), "bs=1000", "status=none", nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << "dd failed\n";
    std::exit(1);
  }
}

long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) {
      return std::stol(line.substr(std::string(field).size()));
    }
  }
  return -1;
}

// The step's peak resident memory above what the process held before it and the decoded
// picture, in MB. Measured in a fresh process of this program (--peak DIR), so that memory
// freed by earlier runs and kept by the allocator cannot hide the step's own.
double PeakAbovePicture(const std::string& appPath) {
  std::string command = "'";
  command += fs::read_symlink("/proc/self/exe").string();
  command += "' --peak '";
  command += appPath;
  command += "'";
  FILE* child = ::popen(command.c_str(), "r");
  double megabytes = 0;
  if (child == nullptr || std::fscanf(child, "%lf", &megabytes) != 1) {
    std::cerr << "the peak-memory run failed\n";
    std::exit(1);
  }
  ::pclose(child);
  return megabytes;
}

int MeasurePeak(int argc, char** argv, const std::string& appPath) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const auto qt = platform::MakeQtRuntime();
  QTemporaryDir work;
  fs::current_path(work.path().toStdString());
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak counter starts from here
  const long before = StatusKilobytes("VmRSS:");
  const platform::PictureRef picture = RunStep(*qt, appPath);
  const long peak = StatusKilobytes("VmHWM:");
  const double decoded = static_cast<double>(picture->Width()) * picture->Height() * 4;
  std::printf("%.2f\n",
              (static_cast<double>(peak - before) * 1024.0 - decoded) / (1024.0 * 1024.0));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--peak") {
    return MeasurePeak(argc, argv, argv[2]);
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string givenJpeg = argc > 2 ? fs::absolute(argv[2]).string() : std::string();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const auto qt = platform::MakeQtRuntime();

  QTemporaryDir work;
  fs::current_path(work.path().toStdString());

  // 1. A 1024-pixel-wide JPEG.
  std::vector<std::uint8_t> jpeg;
  if (!givenJpeg.empty()) {
    std::ifstream in(givenJpeg, std::ios::binary);
    jpeg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    jpeg = PhotoLikeJpeg(1024, 768);
  }
  const fs::path jpegFile = work.path().toStdString() + "/picture.jpg";
  WriteBytes(jpegFile, jpeg);
  Database small;
  MakeDatabase(small, jpeg);

  // 2. The largest value that passes: the same JPEG followed by filler, 32,767,999 bytes.
  std::vector<std::uint8_t> largest = jpeg;
  largest.resize(32'767'999, 0x5A);
  const fs::path largestFile = work.path().toStdString() + "/largest.value";
  WriteBytes(largestFile, largest);
  Database large;
  MakeDatabase(large, largest);
  largest.clear();
  largest.shrink_to_fit();

  std::vector<double> stepSmall, qtSmall, stepLarge, ddLarge;
  RunStep(*qt, small.Path());                  // warm the plugins and the page cache
  BenchRuntime::Times smallParts{0, 0, 0, 0};  // summed over the JPEG's rounds
  for (int round = 0; round < rounds; ++round) {
    BenchRuntime::times = {0, 0, 0, 0};
    const double step = Seconds([&] { RunStep(*qt, small.Path()); });
    stepSmall.push_back(step);
    smallParts.open += BenchRuntime::times.open;
    smallParts.write += BenchRuntime::times.write;
    smallParts.decode += BenchRuntime::times.decode;
    smallParts.kill += BenchRuntime::times.kill;
    qtSmall.push_back(Seconds([&] { DecodeWithQt(QString::fromStdString(jpegFile.string())); }));
    stepLarge.push_back(Seconds([&] { RunStep(*qt, large.Path()); }));
    ddLarge.push_back(Seconds([&] {
      CopyWithDd(largestFile.string(), "copied.value");
      DecodeWithQt(QStringLiteral("copied.value"));
    }));
  }
  fs::remove("copied.value");

  const double peakSmall = PeakAbovePicture(small.Path());
  const double peakLarge = PeakAbovePicture(large.Path());

  std::printf("rounds: %d (medians)\n", rounds);
  std::printf(
      "1024-px JPEG (%zu bytes): step %.2f ms, Qt decode alone %.2f ms, ratio %.2f "
      "(goal <= 1.3)\n",
      jpeg.size(), Median(stepSmall) * 1e3, Median(qtSmall) * 1e3,
      Median(stepSmall) / Median(qtSmall));
  const double perRound = 1e3 / rounds;
  std::printf(
      "  the step's mean parts: open pictemp %.2f ms, writes %.2f ms, LoadPicture %.2f ms, "
      "delete %.2f ms; the rest is the data layer's\n",
      smallParts.open * perRound, smallParts.write * perRound, smallParts.decode * perRound,
      smallParts.kill * perRound);
  std::printf(
      "32,767,999-byte value: step %.1f ms, dd bs=1000 + decode %.1f ms, ratio %.2f "
      "(goal <= 1.5)\n",
      Median(stepLarge) * 1e3, Median(ddLarge) * 1e3, Median(stepLarge) / Median(ddLarge));
  std::printf(
      "peak memory above the decoded picture: %.1f MB with the JPEG, %.1f MB with the "
      "32,767,999-byte value (goal <= 16 MB)\n",
      peakSmall, peakLarge);
  return 0;
}
