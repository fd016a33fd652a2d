// The Qt runtime's binary output and message box, as the background step meets them: writes
// that reach the file before Put returns, a write that fails in its own Put, and a message
// that shows its text as written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>

#include "FixedPasswordSetting.h"
#include "Fixtures.h"
#include "RecordingRuntime.h"
#include "platform/Error.h"
#include "platform/MdiForm.h"
#include "resources/JetProvider.h"
#include "resources/MainFormLoad.h"

namespace {

namespace fs = std::filesystem;
using background_test::Pattern;
using background_test::ReadFile;
using ::testing::HasSubstr;

class BinaryOutput : public ::testing::Test {
 protected:
  BinaryOutput() : previous_(fs::current_path()) { fs::current_path(work_.path().toStdString()); }
  ~BinaryOutput() override { fs::current_path(previous_); }

  static ado::Bytes Slice(const ado::Bytes& bytes, std::size_t from, std::size_t length) {
    return ado::Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
  }

  QTemporaryDir work_;
  fs::path previous_;
  std::unique_ptr<platform::Runtime> runtime_ = platform::MakeQtRuntime();
};

TEST_F(BinaryOutput, EachPutReachesTheFileBeforeItReturns) {
  const ado::Bytes value = Pattern(2500);
  runtime_->OpenForBinaryWrite("pictemp", 1);
  std::size_t delivered = 0;
  for (const std::size_t length : {500u, 1000u, 1000u}) {
    runtime_->Put(1, Slice(value, delivered, length));
    delivered += length;
    EXPECT_EQ(ReadFile("pictemp"), Slice(value, 0, delivered));
  }
  runtime_->Close(1);
  EXPECT_EQ(ReadFile("pictemp"), value);
}

// With no file allowed past 1200 bytes, the second Put stops short and fails; the file holds
// every byte the system took, and the next operations on it still work.
TEST_F(BinaryOutput, AWriteThatFailsFailsItsPutAndKeepsTheBytesBeforeIt) {
  const ado::Bytes value = Pattern(2500);
  runtime_->OpenForBinaryWrite("pictemp", 1);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit small{1200, limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

  std::string failure;
  runtime_->Put(1, Slice(value, 0, 500));
  try {
    runtime_->Put(1, Slice(value, 500, 1000));
  } catch (const platform::RuntimeError& error) {
    failure = error.Description();
  }
  const ado::Bytes held = ReadFile("pictemp");
  setrlimit(RLIMIT_FSIZE, &limit);

  EXPECT_THAT(failure, HasSubstr("Disk full while writing \"pictemp\""));
  EXPECT_EQ(held, Slice(value, 0, 1200));
  EXPECT_NO_THROW(runtime_->Close(1));
  EXPECT_EQ(ReadFile("pictemp"), Slice(value, 0, 1200));
}

// What a message box shows, read from its text label once it is up; then it is answered.
struct ShownText {
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  bool shown = false;
};

void ReadAndAnswerTheMessageBox(ShownText& seen) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll, &seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      return;
    }
    poll->stop();
    poll->deleteLater();
    if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      seen = {label->text(), label->textFormat(), true};
    }
    box->accept();
  });
  poll->start(10);
}

// From a program directory named like markup, the box for the missing database names that
// directory as it is, in plain text.
TEST_F(BinaryOutput, TheMessageBoxShowsTheDescriptionAsWritten) {
  const fs::path program = fs::path(work_.path().toStdString()) / "x<i>ital";
  fs::create_directory(program);
  testing_support::RecordingRuntime runtime(runtime_.get());
  runtime.showMessageBoxes = true;
  runtime.appPath = program.string();
  const auto provider = resources::MakeJetProvider();
  testing_support::FixedPasswordSetting password("abcdefghi");
  testing_support::PictureSlot form;

  ShownText seen;
  ReadAndAnswerTheMessageBox(seen);
  resources::MainFormLoad(runtime, *provider, password, form);

  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_THAT(seen.text.toStdString(), HasSubstr(program.string() + "/resources.rc"));
  ASSERT_EQ(runtime.CallsOf("MsgBox").size(), 1u);
  EXPECT_EQ(seen.text.toStdString(), runtime.CallsOf("MsgBox")[0].text);
}

}  // namespace
