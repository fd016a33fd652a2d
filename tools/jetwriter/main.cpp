/*
 * Runs mkresources on the arguments after the program name, exiting with its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "MkResources.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return jetwriter::RunMkResources(args, std::cerr);
}
