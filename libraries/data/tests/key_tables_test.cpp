// The key tables, against the codes wxGTK reports on key-down.
#include "data/key_tables.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <map>
#include <set>
#include <string>

namespace {

// What the rest relies on, not a copy of the table: each letter a to z has its own word, and the
// word begins with the letter (the child hears "b" and sees a butterfly); a word names a file
// (pictures/WORD.jpg, own/pictures/WORD.jpg, an entry of imgs.dat), so it is lower case letters,
// digits and dashes, and never only a letter.
TEST(Words, EachLetterHasItsOwnWordBeginningWithIt) {
    const std::map<std::string, std::string> words = pindle::data::makeWords();
    ASSERT_EQ(words.size(), 26u);
    std::set<std::string> seen;
    char letter = 'a';
    for (const auto& [key, word] : words) {
        SCOPED_TRACE(key + " -> " + word);
        EXPECT_EQ(key, std::string(1, letter++));
        EXPECT_TRUE(seen.insert(word).second) << "two letters share it";
        ASSERT_GT(word.size(), 1u);
        EXPECT_EQ(word[0], key[0]);
        EXPECT_EQ(word.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"),
                  std::string::npos);
    }
}

struct OtherRow {
    int code;    // as written in the table
    int wxCode;  // what wxWidgets calls it
    const char* name;
};

// Each code twice: literally, and as wxWidgets names the key, so the table cannot drift from the
// toolkit's numbering.
const OtherRow otherRows[] = {
    {314, WXK_LEFT, "left"},
    {315, WXK_UP, "up"},
    {316, WXK_RIGHT, "right"},
    {317, WXK_DOWN, "down"},
    {127, WXK_DELETE, "delete"},
    {312, WXK_END, "end"},
    {313, WXK_HOME, "home"},
    {366, WXK_PAGEUP, "pageup"},
    {367, WXK_PAGEDOWN, "pagedown"},
    {308, WXK_CONTROL, "control"},
    {306, WXK_SHIFT, "shift"},
    {307, WXK_ALT, "alt"},
    {47, '/', "slash"},
    {44, ',', "comma"},
    {46, '.', "dot"},
    {59, ';', "semicolon"},
    {39, '\'', "tick"},
    {13, WXK_RETURN, "return"},
    {35, '#', "number"},
    {91, '[', "leftbracket"},
    {93, ']', "rightbracket"},
    {393, WXK_WINDOWS_LEFT, "windows"},
    {311, WXK_CAPITAL, "capslock"},
    {340, WXK_F1, "f1"},
    {341, WXK_F2, "f2"},
    {342, WXK_F3, "f3"},
    {343, WXK_F4, "f4"},
    {344, WXK_F5, "f5"},
    {345, WXK_F6, "f6"},
    {346, WXK_F7, "f7"},
    {347, WXK_F8, "f8"},
    {348, WXK_F9, "f9"},
    {349, WXK_F10, "f10"},
    {350, WXK_F11, "f11"},
    {351, WXK_F12, "f12"},
    {45, '-', "dash"},
    {61, '=', "equals"},
    {8, WXK_BACK, "backspace"},
    {96, '`', "grave"},
    {9, WXK_TAB, "tab"},
    {32, WXK_SPACE, "space"},
};

TEST(Other, EveryNamedKeyHasItsCode) {
    std::map<int, std::string> expected;
    for (const auto& row : otherRows) {
        EXPECT_EQ(row.code, row.wxCode) << row.name;
        expected[row.code] = row.name;
    }
    EXPECT_EQ(std::size(otherRows), 41u);
    EXPECT_EQ(pindle::data::makeOther(), expected);
}

TEST(Other, HoldsNoLetterOrDigitCode) {
    const auto other = pindle::data::makeOther();
    for (int code = 'A'; code <= 'Z'; ++code) EXPECT_FALSE(other.contains(code)) << code;
    for (int code = '0'; code <= '9'; ++code) EXPECT_FALSE(other.contains(code)) << code;
}

}  // namespace
