#pragma once

#include <string>
#include <vector>

namespace inproc {

// Runs a fixture tool (sox, zip, ...) found in PATH, in folder `cwd` (empty: ours), and waits for
// it. Throws with the command and its error output when it cannot start or does not exit with 0.
void runTool(const std::vector<std::string>& argv, const std::string& cwd = {});

}  // namespace inproc
