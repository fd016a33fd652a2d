#include "../JetProvider.h"

#include "platform/Error.h"

namespace resources {
namespace {

class UnavailableProvider final : public ado::Provider {
 public:
  std::unique_ptr<ado::Connection> CreateConnection() override {
    throw platform::RuntimeError("Provider cannot be found. It may not be properly installed.");
  }
  std::unique_ptr<ado::Recordset> CreateRecordset() override {
    throw platform::RuntimeError("Provider cannot be found. It may not be properly installed.");
  }
};

}  // namespace

std::unique_ptr<ado::Provider> MakeJetProvider() {
  return std::make_unique<UnavailableProvider>();
}

}  // namespace resources
