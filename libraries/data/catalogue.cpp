#include "data/catalogue.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "data/key_tables.h"

namespace pindle::data {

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
    // "f12" becomes "F12", while the digit test leaves a bare "f" and words such as "fish" as they
    // are.
    if (name.size() >= 2 && name[0] == 'f' && std::isdigit(static_cast<unsigned char>(name[1])))
        return std::string("F").append(name, 1);  // not "F" + …: a false -Wrestrict at -O3, GCC 12
    return name;
}

std::vector<Row> makeCatalogue() {
    std::vector<Row> rows;
    for (const auto& [letter, word] : makeWords()) {
        // The letter's row carries the word too, so its picture can be found from it; pictureWords
        // therefore picks by kind, or each word would come twice.
        rows.push_back({Row::Letter, letter, word,
                        std::string(1, char(std::toupper(static_cast<unsigned char>(letter[0]))))});
        rows.push_back({Row::Word, word, word, sayFor(word)});
    }
    for (char d = '0'; d <= '9'; ++d) rows.push_back({Row::Digit, std::string(1, d), "", {d}});
    // The table is keyed by key code; a name a key shares with another is asked once.
    std::set<std::string> seen;
    // insert reports false for a name already taken, so if two codes were both named "shift" only
    // the first would add a row.
    for (const auto& [code, name] : makeOther())
        if (seen.insert(name).second) rows.push_back({Row::Key, name, "", sayFor(name)});
    return rows;
}

const std::vector<Row>& rows() {
    // findRow hands out pointers into this vector, so it must not be changed or rebuilt after the
    // first call.
    static const std::vector<Row> all = makeCatalogue();
    return all;
}

}  // namespace

std::vector<Row> catalogue() { return rows(); }

std::vector<std::string> soundNames() {
    std::vector<std::string> names;
    for (const Row& row : rows()) names.push_back(row.name);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> pictureWords() {
    std::vector<std::string> words;
    for (const Row& row : rows())
        if (row.kind == Row::Word) words.push_back(row.word);
    std::sort(words.begin(), words.end());
    return words;
}

std::vector<std::string> alsoCalled(const std::string& name) {
    // X's keysym names first (what xev and keyboard settings show), then the words on keys and in
    // manuals.
    static const std::map<std::string, std::vector<std::string>> names = {
        {"left", {"left-arrow", "arrow-left"}},
        {"up", {"up-arrow", "arrow-up"}},
        {"right", {"right-arrow", "arrow-right"}},
        {"down", {"down-arrow", "arrow-down"}},
        {"delete", {"del"}},
        {"pageup", {"prior", "page-up", "pgup"}},
        {"pagedown", {"next", "page-down", "pgdn"}},
        {"control", {"control-l", "control-r", "ctrl"}},
        {"shift", {"shift-l", "shift-r"}},
        {"alt", {"alt-l", "alt-r"}},
        {"dot", {"period", "full-stop", "point"}},
        {"tick", {"apostrophe", "quote", "single-quote"}},
        {"return", {"enter"}},
        {"number", {"numbersign", "hash", "pound"}},
        {"leftbracket", {"bracketleft"}},
        {"rightbracket", {"bracketright"}},
        {"windows", {"super-l", "super-r", "super", "win"}},
        {"capslock", {"caps-lock", "caps"}},
        {"dash", {"minus", "hyphen"}},
        {"equals", {"equal"}},
        {"backspace", {"back-space"}},
        {"grave", {"backtick", "backquote", "grave-accent"}},
    };
    // A name that is not in the table gives an empty list, whether or not a row has it.
    const auto it = names.find(name);
    return it == names.end() ? std::vector<std::string>{} : it->second;
}

// Compares the exact name from the front of the list; the names in alsoCalled are not tried.
const Row* findRow(const std::string& name) {
    for (const Row& row : rows())
        if (row.name == name) return &row;
    return nullptr;
}

std::string whatItIs(const Row& row) {
    switch (row.kind) {
        case Row::Letter:
            return fill(what::letter.one, {row.name});
        case Row::Word:
            return fill(what::word.one, {row.say, row.name.substr(0, 1)});
        case Row::Digit:
            return fill(what::digit.one, {row.name});
        case Row::Key:
            return fill(what::key.one, {row.say});
    }
    return {};
}

}  // namespace pindle::data
