// Every language's words, as its made set names them (words.txt) and shows them (imgs.dat): one
// for each letter, beginning with it, each a name a parent can give a file, each with its
// picture. And the English set, byte for byte the one it has always been.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/key_tables.h"
#include "data/picture_store.h"
#include "default_sets.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using namespace pindle_test;

struct Words {
    std::string code, name;
    std::vector<std::pair<std::string, std::string>> letters;  // letter, word, in the file's order
};

Words readWords(const fs::path& file) {
    Words words;
    std::istringstream in(readText(file));
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        if (first) {
            std::string keyword;
            fields >> keyword >> words.code >> std::ws;
            std::getline(fields, words.name);
            EXPECT_EQ(keyword, "language") << file << ": the first line is the language";
            first = false;
            continue;
        }
        std::string letter, word, more;
        fields >> letter >> word >> more;
        EXPECT_TRUE(more.empty()) << file << ": " << line;
        words.letters.emplace_back(letter, word);
    }
    return words;
}

// The code point at the start of s and its length in bytes; 0 for anything that is not UTF-8.
std::pair<char32_t, size_t> firstCodePoint(const std::string& s) {
    if (s.empty()) return {0, 0};
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const size_t n = b(0) < 0x80         ? 1
                     : (b(0) >> 5) == 6  ? 2
                     : (b(0) >> 4) == 14 ? 3
                     : (b(0) >> 3) == 30 ? 4
                                         : 0;
    if (n == 0 || s.size() < n) return {0, 0};
    char32_t c = n == 1 ? b(0) : b(0) & (0x7f >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) >> 6) != 2) return {0, 0};
        c = (c << 6) | (b(i) & 0x3f);
    }
    return {c, n};
}

// The letter key a word begins with. A letter with an accent or umlaut counts as its plain letter
// (ä as a, é as e, î as i), as children's alphabets in these languages teach; Spanish ñ is a
// letter of its own, with no key of the 26.
char letterOf(const std::string& word, const std::string& language) {
    const char32_t c = firstCodePoint(word).first;
    if (c >= 'a' && c <= 'z') return char(c);
    if (c == U'ñ' && language == "es") return 0;
    static const std::map<char, std::u32string> accented = {
        {'a', U"àáâãäå"}, {'c', U"ç"},     {'e', U"èéêë"}, {'i', U"ìíîï"},
        {'n', U"ñ"},      {'o', U"òóôõö"}, {'u', U"ùúûü"}, {'y', U"ýÿ"},
    };
    for (const auto& [plain, forms] : accented)
        if (forms.find(c) != std::u32string::npos) return plain;
    return 0;
}

// A name a parent gives a file, as they would write it: lowercase letters (any script's), digits
// and hyphens; no space, slash or dot, and no hyphen to start with.
bool usableAsFileName(const std::string& word) {
    if (word.empty() || word.size() > 64 || word[0] == '-') return false;
    for (size_t i = 0; i < word.size();) {
        const auto [c, n] = firstCodePoint(word.substr(i, 4));
        if (n == 0) return false;
        const bool ascii = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        // Latin-1's capitals and its signs (×, ÷, ª…) are no part of a word.
        const bool other = c >= 0xdf && c != 0xf7;
        if (!ascii && !other) return false;
        i += n;
    }
    return true;
}

TEST(WordRule, FollowsEachLanguagesAlphabetAndRefusesWhatNoParentWouldName) {
    struct Case {
        const char* word;
        const char* language;
        char letter;
        bool usable;
    };
    for (const Case& c : std::vector<Case>{
             {"apfel", "de", 'a', true},
             {"äpfel", "de", 'a', true},
             {"île", "fr", 'i', true},
             {"éléphant", "fr", 'e', true},
             {"ñu", "es", 0, true},
             {"ice-cream", "en", 'i', true},
             {"Apfel", "de", 0, false},
             {"Éléphant", "fr", 0, false},
             {"ice cream", "en", 'i', false},
             {"a/b", "en", 'a', false},
             {".apple", "en", 0, false},
             {"-apple", "en", 0, false},
             {"apple.jpg", "en", 'a', false},
             {"\xc3", "en", 0, false},
         }) {
        EXPECT_EQ(letterOf(c.word, c.language), c.letter) << c.word;
        EXPECT_EQ(usableAsFileName(c.word), c.usable) << c.word;
    }
}

class DefaultWords : public testing::TestWithParam<std::string> {};

TEST_P(DefaultWords, OnePerLetterBeginningWithItDistinctEachWithItsPicture) {
    const std::string& code = GetParam();
    const std::string dir = defaultSetFolder(code);
    ASSERT_FALSE(dir.empty()) << "PINDLE_DEFAULT_SET_DIR must name the folder of the data set";
    const Words words = readWords(fs::path(dir) / "words.txt");
    EXPECT_EQ(words.code, code);
    EXPECT_FALSE(words.name.empty()) << "the language's own name";

    const std::map<std::string, std::string> keys = pindle::data::makeWords();
    const std::vector<std::string> names = pindle::data::soundNames();
    const std::map<std::string, std::string> pictures =
        pindle::data::decodePictureStore(readText(fs::path(dir) / "imgs.dat"), dir + "/imgs.dat");
    ASSERT_EQ(words.letters.size(), 26u);
    std::set<std::string> seen;
    char expected = 'a';
    for (const auto& [letter, word] : words.letters) {
        EXPECT_EQ(letter, std::string(1, expected)) << "the letters in order, a to z";
        ++expected;
        EXPECT_EQ(letterOf(word, code), letter[0]) << word << " does not begin with " << letter;
        EXPECT_TRUE(usableAsFileName(word)) << word << " is no name a parent gives a file";
        EXPECT_TRUE(seen.insert(word).second) << word << " is the word of two letters";
        // A parent names an own file by key or by word: a word that is another key's name would
        // take that key's place.
        const std::string& key = keys.at(letter);
        for (const std::string& name : names)
            EXPECT_TRUE(name == key || name != word) << word << " is also the name of a key";
        const auto picture = pictures.find(key);
        ASSERT_NE(picture, pictures.end()) << code << " has no picture for " << word;
        EXPECT_GT(picture->second.size(), 1000u) << word << "'s picture";
    }
    EXPECT_EQ(pictures.size(), 26u);
}

INSTANTIATE_TEST_SUITE_P(Language, DefaultWords, testing::ValuesIn(defaultLanguages()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

// English speaks, shows and names its words as it always has: the same sounds, pictures and
// words, byte for byte (flite, sox and the icons give the same bytes each time). A change meant
// to change it writes new sums: sha256sum sounds/*.ogg pictures/*.jpg words.txt in the set.
TEST(EnglishSet, IsTheSameBytesAsBefore) {
    const std::string dir = defaultSetFolder("en");
    ASSERT_FALSE(dir.empty()) << "PINDLE_DEFAULT_SET_DIR must name the folder of the data set";
    const std::string sums = PINDLE_SOURCE_DIR "/tests/package/inputs/english-set.sha256";
    const RunResult r =
        run({{"sha256sum", "--check", "--quiet", sums}, dir}, std::chrono::seconds(60));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Nothing beside them either: a sound or picture more would be packed too.
    size_t files = 0;
    for (const char* folder : {"sounds", "pictures"})
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(fs::path(dir) / folder))
            ++files;
    const std::string listed = readText(sums);
    EXPECT_EQ(files + 1, size_t(std::count(listed.begin(), listed.end(), '\n')));
}

}  // namespace
