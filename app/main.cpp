#include "MdiKaldra.h"
#include "Version.h"
#include "platform/MdiForm.h"
#include "resources/JetProvider.h"

namespace {

// Placeholder until the credential store is wired in: no password.
class EmptyPasswordSetting final : public resources::PasswordSetting {
 public:
  std::string Read() override { return {}; }
};

}  // namespace

int main() {
  platform::Application application({.name = app::version::kProductName,
                                     .version = app::version::kText,
                                     .desktopFileName = "ozkaldra"});
  const auto runtime = platform::MakeQtRuntime();
  const auto provider = resources::MakeJetProvider();
  EmptyPasswordSetting password;
  app::MdiKaldra window({*runtime, *provider, password});
  window.Show();
  return application.Run();
}
