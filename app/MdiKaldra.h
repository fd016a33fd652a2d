#pragma once

#include "platform/MdiForm.h"
#include "platform/Runtime.h"
#include "resources/Ado.h"
#include "resources/PasswordSetting.h"

namespace app {

// What the main window needs from outside: the runtime, the data provider and the password.
struct Services {
  platform::Runtime& runtime;
  ado::Provider& data;
  resources::PasswordSetting& password;
};

// The MDI main window: its stored layout, its three handlers and the Exit command.
class MdiKaldra {
 public:
  explicit MdiKaldra(Services services);

  platform::MdiForm& Form() { return form_; }
  void Show() { form_.Show(); }

  // Ends the program at once.
  [[noreturn]] void ExitCommand();
  // tbMenu's ButtonClick: the button at position 27 is Exit.
  void ToolbarButtonClick(const platform::ToolbarButtonRef& button);

 private:
  Services services_;
  platform::MdiForm form_;
};

}  // namespace app
