// Where our other programs and folders are: found only relative to the running program, never by a
// path compiled in, so an installed copy and a build tree each find their own.
#pragma once

#include <string>

namespace pindle::data {

// Another program of ours: installed, at `fromProgramFolder` (relative to the running program's
// folder, "../" steps allowed); in a build tree, at `inBuildTree` (relative to the tree's top,
// which is found by CMake's marks in every folder from the program's up: CMakeFiles/, and
// CMakeCache.txt at the top, so the search never leaves the tree). `installed` is set to where it
// was first looked for. Empty when neither is an executable file.
std::string ourProgram(const std::string& fromProgramFolder, const std::string& inBuildTree,
                       std::string* installed = nullptr);

// A folder of ours (the default set) found by the same rule; empty when neither is a folder.
std::string ourFolder(const std::string& fromProgramFolder, const std::string& inBuildTree,
                      std::string* installed = nullptr);

// The folder of the running program, from /proc/self/exe; throws when it cannot be read.
std::string runningProgramFolder();

}  // namespace pindle::data
