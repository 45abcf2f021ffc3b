// What the install test and the package test both look at in an installed Pindle: the desktop
// entries, the files of a folder, the executables.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pindle_test {

// Key=value lines of the [Desktop Entry] group.
std::map<std::string, std::string> desktopEntry(const std::filesystem::path& file);

// What desktop-file-validate says about `file` beyond the one hint Pindle's entry earns on
// purpose: it is listed under both Education and Games, two main categories. Empty when clean.
std::string desktopEntryProblems(const std::filesystem::path& file);

bool executable(const std::filesystem::path& file);

// The names of the files in `folder`, sorted.
std::vector<std::string> names(const std::filesystem::path& folder);

}  // namespace pindle_test
