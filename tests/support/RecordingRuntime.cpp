/*
 * Logs each call of the platform::Runtime interface into calls_, then passes the file operations,
 * LoadPicture and MsgBox on to inner_ when one was given. Every override calls Record first, so a
 * call that FailOn makes throw is still logged but never reaches inner_. Before and FailOn each
 * arm one call only, since Record removes the entry it uses. Record runs the Before action ahead
 * of throwing the failure. Put also keeps the bytes in written_, across all file numbers.
 */
#include "RecordingRuntime.h"

#include <functional>

namespace testing_support {

void RecordingRuntime::FailOn(const std::string& operation, platform::RuntimeError error) {
  failures_.insert_or_assign(operation, std::move(error));
}

void RecordingRuntime::Before(const std::string& operation, std::function<void()> action) {
  before_.insert_or_assign(operation, std::move(action));
}

std::vector<std::string> RecordingRuntime::Operations() const {
  std::vector<std::string> operations;
  for (const RuntimeCall& call : calls_) {
    operations.push_back(call.operation);
  }
  return operations;
}

std::vector<RuntimeCall> RecordingRuntime::CallsOf(const std::string& operation) const {
  std::vector<RuntimeCall> found;
  for (const RuntimeCall& call : calls_) {
    if (call.operation == operation) {
      found.push_back(call);
    }
  }
  return found;
}

void RecordingRuntime::Record(RuntimeCall call) {
  // Copied because call is moved into calls_ on the next line.
  const std::string operation = call.operation;
  calls_.push_back(std::move(call));
  if (const auto action = before_.find(operation); action != before_.end()) {
    // The action is taken out and erased before it runs. An action that calls this runtime, or
    // arms a new Before for the same operation, therefore does not run itself again. If the action
    // throws, a failure armed for the operation stays for the next call.
    const std::function<void()> run = std::move(action->second);
    before_.erase(action);
    run();
  }
  if (const auto failure = failures_.find(operation); failure != failures_.end()) {
    // Copied before the erase, which destroys the stored error.
    const platform::RuntimeError error = failure->second;
    failures_.erase(failure);
    throw error;
  }
}

std::string RecordingRuntime::AppPath() {
  Record({.operation = "AppPath"});
  return appPath;
}

float RecordingRuntime::ScreenWidth() {
  Record({.operation = "ScreenWidth"});
  return screenWidth;
}

float RecordingRuntime::ScreenTwipsPerPixelX() {
  Record({.operation = "ScreenTwipsPerPixelX"});
  return twipsPerPixelX;
}

void RecordingRuntime::OpenForBinaryWrite(const std::string& fileName, int fileNumber) {
  Record({.operation = "OpenForBinaryWrite", .text = fileName, .number = fileNumber});
  if (inner_ != nullptr) {
    inner_->OpenForBinaryWrite(fileName, fileNumber);
  }
}

void RecordingRuntime::Put(int fileNumber, std::span<const std::uint8_t> bytes) {
  Record({.operation = "Put", .number = fileNumber, .size = bytes.size()});
  if (inner_ != nullptr) {
    inner_->Put(fileNumber, bytes);
  }
  // Appended only after inner_ accepted the bytes, so a Put that throws leaves Written unchanged.
  written_.insert(written_.end(), bytes.begin(), bytes.end());
}

void RecordingRuntime::Close(int fileNumber) {
  Record({.operation = "Close", .number = fileNumber});
  if (inner_ != nullptr) {
    inner_->Close(fileNumber);
  }
}

void RecordingRuntime::Kill(const std::string& fileName) {
  Record({.operation = "Kill", .text = fileName});
  if (inner_ != nullptr) {
    inner_->Kill(fileName);
  }
}

platform::PictureRef RecordingRuntime::LoadPicture(const std::string& fileName) {
  Record({.operation = "LoadPicture", .text = fileName});
  if (inner_ != nullptr) {
    return inner_->LoadPicture(fileName);
  }
  return std::make_shared<SizedPicture>(1, 1);
}

void RecordingRuntime::MsgBox(const std::string& prompt, int buttons, const std::string& title) {
  Record({.operation = "MsgBox", .text = prompt, .number = buttons, .title = title});
  if (inner_ != nullptr && showMessageBoxes) {
    inner_->MsgBox(prompt, buttons, title);
  }
}

void RecordingRuntime::End() {
  Record({.operation = "End"});
  throw EndCalled{};
}

}  // namespace testing_support
