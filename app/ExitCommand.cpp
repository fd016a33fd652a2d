#include <cstdlib>

#include "MdiKaldra.h"

namespace app {

void MdiKaldra::ExitCommand() {
  services_.runtime.End();
  std::abort();  // End never returns; this only tells the compiler so.
}

}  // namespace app
