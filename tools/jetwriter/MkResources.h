#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace jetwriter {

// The command `mkresources OUT.rc [--password-file FILE] [--text-type] ROW...`, each ROW
// NAME:TYPE:SOURCE with SOURCE a file, `null` or `empty`. `args` excludes the program name.
// Returns the exit status; messages go to `err` and never contain the password.
int RunMkResources(const std::vector<std::string>& args, std::ostream& err);

}  // namespace jetwriter
