#include "catalogue.h"

#include <cctype>
#include <map>

#include "keys/tables.h"

namespace studio {

namespace {

// How a key's sound name reads aloud, where it is not the name itself.
const std::map<std::string, std::string>& spoken() {
    static const std::map<std::string, std::string> names = {
        {"pageup", "page up"},
        {"pagedown", "page down"},
        {"capslock", "caps lock"},
        {"leftbracket", "left bracket"},
        {"rightbracket", "right bracket"},
        {"backspace", "back space"},
        {"windows2", "window"},
        {"ice-cream", "ice cream"},
    };
    return names;
}

std::string sayFor(const std::string& name) {
    if (auto it = spoken().find(name); it != spoken().end()) return it->second;
    if (name.size() >= 2 && name[0] == 'f' && std::isdigit(static_cast<unsigned char>(name[1])))
        return std::string("F").append(name, 1);  // not "F" + …: a false -Wrestrict at -O3, GCC 12
    return name;
}

}  // namespace

std::vector<Row> catalogue() {
    std::vector<Row> rows;
    for (const auto& [letter, word] : vantor::makeWords()) {
        rows.push_back({Row::Letter, letter, word,
                        std::string(1, char(std::toupper(static_cast<unsigned char>(letter[0]))))});
        rows.push_back({Row::Word, word, word, sayFor(word)});
    }
    for (char d = '0'; d <= '9'; ++d) rows.push_back({Row::Digit, std::string(1, d), "", {d}});
    // The table is keyed by key code; a name a key shares with another is asked once.
    std::map<std::string, bool> seen;
    std::vector<Row> keys;
    for (const auto& [code, name] : vantor::makeOther())
        if (!seen[name]) {
            seen[name] = true;
            keys.push_back({Row::Key, name, "", sayFor(name)});
        }
    rows.insert(rows.end(), keys.begin(), keys.end());
    return rows;
}

}  // namespace studio
