/*
 * Reads the password's store entry; a missing entry gives an empty password.
 */
#include "StoredPasswordSetting.h"

namespace resources {

std::string StoredPasswordSetting::Read() {
  return store_.Read(kPasswordService, kPasswordKey).value_or(std::string());
}

}  // namespace resources
