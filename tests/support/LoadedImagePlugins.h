#pragma once

// The image plugins this process has loaded, by file name, from its memory map: a test that
// checks which plugins a step loads compares this before and after the step.

#include <fstream>
#include <set>
#include <string>
#include <string_view>

namespace testing_support {

inline std::set<std::string> LoadedImagePlugins() {
  std::set<std::string> plugins;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  constexpr std::string_view kFolder = "/imageformats/";
  while (std::getline(maps, line)) {
    const auto folder = line.find(kFolder);
    if (folder != std::string::npos) {
      plugins.insert(line.substr(folder + kFolder.size()));
    }
  }
  return plugins;
}

}  // namespace testing_support
