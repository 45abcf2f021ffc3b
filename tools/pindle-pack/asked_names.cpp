/*
 * Collects the picture and sound names that a complete data folder must answer for, from the key
 * tables plus the single letters and digits. Both lists pass through a set, so they come back
 * sorted and a name shared by several keys appears once.
 */
#include <set>

#include "keys/tables.h"
#include "pack.h"

namespace pindle_pack {

std::vector<std::string> pictureWords() {
    std::set<std::string> words;
    for (const auto& [letter, word] : vantor::makeWords()) words.insert(word);
    return {words.begin(), words.end()};
}

std::vector<std::string> soundNames() {
    std::set<std::string> names;
    for (char c = 'a'; c <= 'z'; ++c) names.insert(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) names.insert(std::string(1, c));
    for (const std::string& word : pictureWords()) names.insert(word);
    for (const auto& [code, key] : vantor::makeOther()) names.insert(key);
    return {names.begin(), names.end()};
}

}  // namespace pindle_pack
