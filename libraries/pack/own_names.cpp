#include "pack/own_names.h"

#include <algorithm>

#include "convert/formats.h"
#include "data/catalogue.h"
#include "data/files.h"
#include "data/key_tables.h"
#include "data/layout.h"
#include "data/text.h"
#include "pack/own_words.h"

namespace pindle::pack {

namespace {

std::string lower(const std::string& s) { return convert::lowerCase(s); }

size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "Page Up", "page_up " -> "page-up": lower case, spaces and underscores as hyphens, none at the
// ends.
std::string tidied(const std::string& name) {
    std::string tidy = lower(name);
    std::replace(tidy.begin(), tidy.end(), ' ', '-');
    std::replace(tidy.begin(), tidy.end(), '_', '-');
    while (!tidy.empty() && tidy.back() == '-') tidy.pop_back();
    while (!tidy.empty() && tidy.front() == '-') tidy.erase(0, 1);
    return tidy;
}

std::string withoutHyphens(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    return s;
}

std::string letterOfWord(const std::string& word) {
    for (const auto& [letter, w] : data::makeWords())
        if (w == word) return letter;
    return "";
}

}  // namespace

OwnNames::OwnNames(OwnKind kind, const data::Language* language)
    : pictures_(kind == OwnKind::Picture),
      asked_(pictures_ ? data::pictureWords() : data::soundNames()),
      words_(data::makeWords()),
      inLanguage_(englishOfWords(language)) {
    for (const std::string& a : asked_) {
        forms_.emplace_back(a, a);
        if (const data::Row* row = data::findRow(a)) forms_.emplace_back(tidied(row->say), a);
        for (const std::string& other : data::alsoCalled(a)) forms_.emplace_back(other, a);
    }
}

bool OwnNames::has(const std::string& name) const {
    return std::binary_search(asked_.begin(), asked_.end(), name) || inLanguage_.contains(name);
}

std::string OwnNames::english(const std::string& name) const {
    return std::binary_search(asked_.begin(), asked_.end(), name) ? name : inLanguage_.at(name);
}

// The name a parent most likely meant: one by another of its names, tidied, with or without
// hyphens; else the one within a typo or two of any of those ("aple", "apostrofe").
std::optional<std::string> OwnNames::meant(const std::string& name) const {
    const std::string tidy = tidied(name);
    if (has(tidy)) return tidy;
    for (const auto& [form, a] : forms_)
        if (form == tidy || withoutHyphens(form) == withoutHyphens(tidy)) return a;
    if (tidy.size() < 4) return std::nullopt;  // "ab" is as near to "a" as to "b"
    const size_t allowed = tidy.size() >= 6 ? 2 : 1;
    std::optional<std::string> best;
    size_t bestDistance = allowed + 1;
    bool tie = false;
    for (const auto& [form, a] : forms_) {
        // No nearer than their lengths differ: most of a crowded folder's names stop here.
        const size_t apart =
            form.size() > tidy.size() ? form.size() - tidy.size() : tidy.size() - form.size();
        if (apart > bestDistance) continue;
        const size_t d = editDistance(tidy, form);
        if (d < bestDistance) {
            best = a;
            bestDistance = d;
            tie = false;
        } else if (d == bestDistance && a != best) {
            tie = true;
        }
    }
    return tie ? std::nullopt : best;
}

Naming OwnNames::name(const std::string& fileName) const {
    using data::fill, data::tr;
    const std::string ext = convert::extensionOf(fileName);
    const std::string name = fileName.substr(0, fileName.size() - ext.size());
    if (has(name)) return {english(name), "", std::nullopt};
    const std::string lowExt = lower(ext);
    if (pictures_ && name.size() == 1) {
        auto word = words_.find(lower(name));
        if (word != words_.end())
            return {std::nullopt,
                    fill(tr("{0}: pictures are named after the word; rename it {1}"),
                         {fileName, word->second + lowExt}),
                    word->second};
    }
    if (has(lower(name)))
        return {
            std::nullopt,
            fill(tr("{0}: names are lower case; rename it {1}"), {fileName, lower(name) + lowExt}),
            lower(name)};
    if (std::optional<std::string> guess = meant(name))
        return {
            std::nullopt,
            fill(tr("{0}: did you mean {1}? Rename it {2}"), {fileName, *guess, *guess + lowExt}),
            guess};
    if (pictures_)
        return {std::nullopt,
                fill(tr("{0}: Pindle shows pictures only for its 26 words (apple, butterfly, … "
                        "zebra); {1} is not one of them"),
                     {fileName, name}),
                std::nullopt};
    return {std::nullopt,
            fill(tr("{0}: Pindle never asks for a sound named {1}; Pindle Studio and the parents' "
                    "guide list the names"),
                 {fileName, name}),
            std::nullopt};
}

Naming nameOwnFile(const std::string& fileName, OwnKind kind) {
    return OwnNames(kind).name(fileName);
}

const char* ownSubfolder(OwnKind kind) {
    return kind == OwnKind::Sound ? data::layout::soundsFolder : data::layout::picturesFolder;
}

std::string ownPath(OwnKind kind) {
    return data::inFolder(data::layout::ownFolder, ownSubfolder(kind));
}

std::string ownUse(const std::string& name, OwnKind kind) {
    if (kind == OwnKind::Picture)
        return data::fill(data::tr("the picture for {0} ({1})"), {letterOfWord(name), name});
    const data::Row* row = data::findRow(name);
    return row ? data::whatItIs(*row) : name;
}

}  // namespace pindle::pack
