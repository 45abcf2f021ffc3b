// Where each language's default set is: English in PINDLE_DEFAULT_SET_DIR, every other language
// of the tree's language files in languages/CODE/ below it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace pindle_test {

// The codes of the tree's language files, sorted: a file whose set was not made fails its test.
inline std::vector<std::string> defaultLanguages() {
    std::vector<std::string> codes;
    for (const auto& entry :
         std::filesystem::directory_iterator(PINDLE_SOURCE_DIR "/tools/default-data/languages"))
        if (entry.path().extension() == ".txt") codes.push_back(entry.path().stem().string());
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Empty when PINDLE_DEFAULT_SET_DIR is not set.
inline std::string defaultSetFolder(const std::string& code) {
    const char* dir = std::getenv("PINDLE_DEFAULT_SET_DIR");
    if (!dir || !*dir) return {};
    return code == "en" ? std::string(dir) : std::string(dir) + "/languages/" + code;
}

}  // namespace pindle_test
