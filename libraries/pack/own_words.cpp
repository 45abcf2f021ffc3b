#include "pack/own_words.h"

#include "data/key_tables.h"

namespace pindle::pack {

std::map<std::string, std::string> englishOfWords(const data::Language* language) {
    std::map<std::string, std::string> english;
    if (!language || language->code == data::englishCode) return english;
    const std::map<std::string, std::string> asked = data::makeWords();
    for (const auto& [letter, word] : language->words)
        if (const auto it = asked.find(letter); it != asked.end() && it->second != word)
            english.emplace(word, it->second);
    return english;
}

}  // namespace pindle::pack
