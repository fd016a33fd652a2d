#pragma once

#include "Ado.h"
#include "PasswordSetting.h"
#include "platform/Runtime.h"

namespace resources {

// The form's Load handler: reads the background picture for the screen's width from the
// resource database and sets it into the form. Every failure ends in a message box; nothing
// propagates to the caller.
void MainFormLoad(platform::Runtime& runtime, ado::Provider& provider, PasswordSetting& password,
                  platform::PictureHolder& form);

}  // namespace resources
