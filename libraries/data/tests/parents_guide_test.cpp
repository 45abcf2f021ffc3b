// The parents' guide's tables of the names own files take, held against the tables Pindle asks
// by: every named key with what it says and each other name the build understands, every letter
// with its word, in every language's copy. A key added to the tables and not to a guide fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "data/catalogue.h"
#include "support/temp_dir.h"

namespace {

using pindle::data::Row;

// The guide in English and in each language it is translated into (parents-guide.LANG.txt).
std::vector<std::filesystem::path> guides() {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(PINDLE_PARENTS_GUIDES))
        if (entry.path().filename().string().starts_with("parents-guide."))
            found.push_back(entry.path());
    return found;
}

std::vector<std::string> guideLines(const std::filesystem::path& guide) {
    std::istringstream in(pindle_test::readText(guide));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The guide's line for `name`: the one that begins with it after the indent.
std::string lineOf(const std::vector<std::string>& lines, const std::string& name) {
    for (const std::string& line : lines)
        if (line.rfind("  " + name + " ", 0) == 0) return line;
    return "";
}

TEST(ParentsGuide, NamesEveryKeyWithWhatItSaysAndItsOtherNames) {
    ASSERT_GE(guides().size(), 6u);
    for (const auto& guide : guides()) {
        SCOPED_TRACE(guide.filename().string());
        const std::vector<std::string> lines = guideLines(guide);
        for (const Row& row : pindle::data::catalogue()) {
            if (row.kind != Row::Key) continue;
            // F1 ... F12 share a line.
            if (std::regex_match(row.name, std::regex("f[0-9]+"))) {
                EXPECT_NE(lineOf(lines, "f1 ... f12"), "") << row.name;
                continue;
            }
            const std::string line = lineOf(lines, row.name);
            ASSERT_NE(line, "") << row.name << " is not in the guide's table";
            std::string also;
            for (const std::string& other : pindle::data::alsoCalled(row.name))
                also += (also.empty() ? "" : ", ") + other;
            EXPECT_TRUE(std::regex_search(line, std::regex("^  " + row.name + " +" + row.say +
                                                           (also.empty() ? "$" : " +" + also))))
                << "\"" << line << "\" is not " << row.name << ", " << row.say << ", " << also;
        }
    }
}

TEST(ParentsGuide, NamesEveryLettersWord) {
    for (const auto& path : guides()) {
        SCOPED_TRACE(path.filename().string());
        std::string guide;
        for (const std::string& line : guideLines(path)) guide += line + "\n";
        std::string letter;
        for (const Row& row : pindle::data::catalogue()) {
            if (row.kind == Row::Letter) letter = row.name;
            if (row.kind != Row::Word) continue;
            EXPECT_TRUE(
                std::regex_search(guide, std::regex(" " + letter + " " + row.name + "( |\n)")))
                << letter << " " << row.name;
        }
    }
}

}  // namespace
