#include "MdiKaldra.h"
#include "Version.h"
#include "platform/CredentialStore.h"
#include "platform/MdiForm.h"
#include "platform/ReadAheadCredentialStore.h"
#include "resources/JetProvider.h"
#include "resources/StoredPasswordSetting.h"

int main() {
  platform::Application application({.name = app::version::kProductName,
                                     .version = app::version::kText,
                                     .desktopFileName = "ozkaldra"});
  // The password is read on a worker while the window is built; the background step waits for
  // that read where it reads the password, and meets its answer or its failure there.
  platform::ReadAheadCredentialStore credentials(platform::MakeKeychainCredentialStore());
  credentials.ReadAhead(resources::kPasswordService, resources::kPasswordKey);
  const auto runtime = platform::MakeQtRuntime();
  const auto provider = resources::MakeJetProvider();
  resources::StoredPasswordSetting password(credentials);
  app::MdiKaldra window({*runtime, *provider, password});
  window.Show();
  return application.Run();
}
