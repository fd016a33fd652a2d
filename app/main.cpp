#include "MdiKaldra.h"
#include "Version.h"
#include "platform/CredentialStore.h"
#include "platform/MdiForm.h"
#include "resources/JetProvider.h"
#include "resources/StoredPasswordSetting.h"

int main() {
  platform::Application application({.name = app::version::kProductName,
                                     .version = app::version::kText,
                                     .desktopFileName = "ozkaldra"});
  const auto runtime = platform::MakeQtRuntime();
  const auto provider = resources::MakeJetProvider();
  const auto credentials = platform::MakeKeychainCredentialStore();
  resources::StoredPasswordSetting password(*credentials);
  app::MdiKaldra window({*runtime, *provider, password});
  window.Show();
  return application.Run();
}
