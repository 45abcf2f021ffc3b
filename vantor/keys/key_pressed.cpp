/*
 * Matches a key's name to a key code through a fixed table, searched from the front. Names are
 * lower case, while a letter has its capital's code: "a" goes with 65, not 97.
 */
#include "keys/key_pressed.h"

#include <array>
#include <string_view>
#include <utility>

namespace vantor {

namespace {

using Entry = std::pair<std::string_view, int>;

// The keys this test knows, with the codes wxWidgets reports for them on key-down.
constexpr std::array<Entry, 47> keys{{
    {"home", 313},  {"end", 312},   {"up", 315},   {"down", 317}, {"left", 314}, {"right", 316},
    {"return", 13}, {"escape", 27}, {"slash", 47}, {"tab", 9},    {"a", 65},     {"b", 66},
    {"c", 67},      {"d", 68},      {"e", 69},     {"f", 70},     {"g", 71},     {"h", 72},
    {"i", 73},      {"j", 74},      {"k", 75},     {"l", 76},     {"m", 77},     {"n", 78},
    {"o", 79},      {"p", 80},      {"q", 81},     {"r", 82},     {"s", 83},     {"t", 84},
    {"u", 85},      {"v", 86},      {"w", 87},     {"x", 88},     {"y", 89},     {"z", 90},
    {"space", 32},  {"0", 48},      {"1", 49},     {"2", 50},     {"3", 51},     {"4", 52},
    {"5", 53},      {"6", 54},      {"7", 55},     {"8", 56},     {"9", 57},
}};

}  // namespace

// The array's size must follow its rows: a spare row would be an empty name with code 0, which an
// empty `key` would then match.
bool key_pressed(const std::string& key, int code) {
    // The first row with the name decides, so a second row for the same name would never be
    // reached.
    for (const auto& [name, keyCode] : keys)
        if (name == key) return code == keyCode;
    return false;
}

}  // namespace vantor
