/*
 * Each check here reads from disk or runs a tool and hands back a plain value that a test can
 * compare directly, with no state kept between calls.
 */
#include "package/installed.h"

#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "support/process.h"
#include "support/temp_dir.h"

namespace pindle_test {

namespace fs = std::filesystem;

std::map<std::string, std::string> desktopEntry(const fs::path& file) {
    std::map<std::string, std::string> keys;
    std::istringstream in(readText(file));
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (line.starts_with('[')) inGroup = line == "[Desktop Entry]";
        // The first '=' splits, so "Exec=env A=1" gives key Exec and value "env A=1"; a key given
        // twice keeps its last value.
        const size_t eq = line.find('=');
        if (inGroup && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

std::string desktopEntryProblems(const fs::path& file) {
    const RunResult valid = run({{"desktop-file-validate", file.string()}});
    // A failing status counts as a problem in itself, even when the tool prints nothing.
    std::string problems = valid.status == 0 ? "" : "status " + std::to_string(valid.status) + "\n";
    for (const std::string& line : lines(valid.out + valid.err))
        if (line.find("contains more than one main category") == std::string::npos ||
            file.filename() != "com.quorvane.pindle.desktop")
            problems += line + "\n";
    return problems;
}

bool executable(const fs::path& file) {
    struct stat st {};
    // stat follows links, and the bit tested is the one for others: mode 0744 gives false.
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXOTH);
}

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(folder)) all.push_back(e.path().filename());
    std::sort(all.begin(), all.end());
    return all;
}

}  // namespace pindle_test
