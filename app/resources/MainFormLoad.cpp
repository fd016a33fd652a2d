#include "MainFormLoad.h"

namespace resources {

void MainFormLoad(platform::Runtime& /*runtime*/, ado::Provider& /*provider*/,
                  PasswordSetting& /*password*/, platform::PictureHolder& /*form*/) {}

}  // namespace resources
