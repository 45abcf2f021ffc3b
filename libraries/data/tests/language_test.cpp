// Which language Pindle speaks: the default set's languages read from their words files, the
// desktop's language as gettext reads the environment, and the parent's choice in the settings.
#include "data/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using pindle::data::Language;

const char* const germanWords[] = {"apfel", "ball",  "clown",   "dino",  "ente",  "fisch", "gans",
                                   "hund",  "igel",  "jacke",   "katze", "löwe",  "maus",  "nase",
                                   "ohr",   "pferd", "qualle",  "rose",  "sonne", "tiger", "uhr",
                                   "vogel", "wal",   "xylofon", "yak",   "zebra"};

std::string wordsText(const std::string& head, const std::map<char, std::string>& changed = {}) {
    std::string text = "# made for a test\n" + head + "\n";
    for (char c = 'a'; c <= 'z'; ++c) {
        const auto it = changed.find(c);
        const std::string word = it != changed.end() ? it->second : germanWords[c - 'a'];
        if (!word.empty()) text += std::string(1, c) + " " + word + "\n";
    }
    return text;
}

// A set folder: sounds/, pictures/ and its words.
void makeSet(const fs::path& folder, const std::string& words) {
    fs::create_directories(folder / "sounds");
    fs::create_directories(folder / "pictures");
    pindle_test::writeText(folder / "words.txt", words);
}

// An environment of only these variables.
pindle::data::Environment only(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> const char* {
        const auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

TEST(Language, ReadsAWordsFileAndRefusesADamagedOneByName) {
    pindle_test::TempDir dir;
    makeSet(dir / "de", "\xEF\xBB\xBF" + wordsText("language de Deutsch  # German"));
    const Language de = pindle::data::readLanguage((dir / "de").string(), "de");
    EXPECT_EQ(de.code, "de");
    EXPECT_EQ(de.name, "Deutsch");
    EXPECT_EQ(de.words.size(), 26u);
    EXPECT_EQ(de.words.at("a"), "apfel");
    EXPECT_EQ(de.words.at("l"), "löwe");
    EXPECT_EQ(pindle::data::letterOfWord(de, "löwe"), "l");
    EXPECT_EQ(pindle::data::letterOfWord(de, "apple"), std::nullopt);
    // A name that is also part of the line before it.
    makeSet(dir / "an", wordsText("language an an  Aragonés"));
    EXPECT_EQ(pindle::data::readLanguage((dir / "an").string(), "an").name, "an  Aragonés");

    struct Case {
        std::string text;
        const char* said;  // part of the reason
    };
    const Case cases[] = {
        {"", "empty"},
        {wordsText("language de"), "language CODE NAME"},
        {wordsText("a apfel"), "language CODE NAME"},
        {wordsText("language fr Français"), "says fr, but its folder is de"},
        {wordsText("language DE Deutsch"), "not a language code"},
        {wordsText("language de Deutsch", {{'q', ""}}), "no word for q"},
        {wordsText("language de Deutsch", {{'q', "apfel"}}), "apfel is the word of another letter"},
        {wordsText("language de Deutsch", {{'a', "Apfel"}}), "lower case"},
        {wordsText("language de Deutsch", {{'a', "ap/fel"}}), "cannot hold /"},
        {wordsText("language de Deutsch", {{'a', ".apfel"}}), "hidden"},
        {wordsText("language de Deutsch", {{'a', "ap.fel"}}), "a word has no dot"},
        {wordsText("language de Deutsch", {{'a',
                                            "ap\x1b"
                                            "fel"}}),
         "plain UTF-8"},
        {wordsText("language de Deutsch", {{'a', "ap\xff"}}), "plain UTF-8"},
        {wordsText("language de Deutsch", {{'a', std::string(41, 'a')}}), "longer than 40"},
        {wordsText("language de Deutsch", {{'a', "apfel baum"}}), "LETTER WORD"},
        {wordsText("language de Deutsch") + "a apfel\n", "a has a word already"},
        {wordsText("language de Deutsch") + "ä apfel\n", "LETTER WORD"},
        {wordsText("language de Deutsch") + std::string(20000, '#'), "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        pindle_test::writeText(dir / "de" / "words.txt", c.text);
        try {
            pindle::data::readLanguage((dir / "de").string(), "de");
            ADD_FAILURE() << "read";
        } catch (const pindle::data::WordsError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find((dir / "de" / "words.txt").string()), std::string::npos) << what;
            EXPECT_NE(what.find(c.said), std::string::npos) << what;
        }
    }
}

TEST(Language, OffersEnglishAndEveryWholeSetAndSaysWhichIsNot) {
    pindle_test::TempDir dir;
    const fs::path top = dir / "defaults";
    // An older default set: no words file of its own, no languages.
    fs::create_directories(top);
    std::ostringstream quiet;
    auto offered = pindle::data::languagesIn(top.string(), quiet);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].code, "en");
    EXPECT_EQ(offered[0].folder, top.string());
    EXPECT_EQ(offered[0].words.at("w"), "windows2");
    EXPECT_EQ(quiet.str(), "");

    std::string english = "language en English\n";
    for (char c = 'a'; c <= 'z'; ++c) english += std::string(1, c) + " " + c + "word\n";
    pindle_test::writeText(top / "words.txt", english);
    makeSet(top / "languages" / "de", wordsText("language de Deutsch"));
    makeSet(top / "languages" / "pt_BR", wordsText("language pt_BR Português (Brasil)"));
    makeSet(top / "languages" / "fr", wordsText("language fr Français", {{'k', ""}}));
    makeSet(top / "languages" / "german", wordsText("language de Deutsch"));
    makeSet(top / "languages" / "it", wordsText("language it Italiano"));
    fs::remove_all(top / "languages" / "it" / "pictures");
    std::ostringstream said;
    offered = pindle::data::languagesIn(top.string(), said);
    std::vector<std::string> codes;
    for (const Language& l : offered) codes.push_back(l.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"en", "de", "pt_BR"}));
    EXPECT_EQ(offered[0].words.at("w"), "wword");
    EXPECT_EQ(offered[2].name, "Português (Brasil)");
    EXPECT_EQ(offered[2].folder, (top / "languages" / "pt_BR").string());
    // One line for each language left out, naming its file or folder.
    const std::string lines = said.str();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << lines;
    EXPECT_NE(lines.find("fr/words.txt: no word for k"), std::string::npos) << lines;
    EXPECT_NE(lines.find("german: not a language's code"), std::string::npos) << lines;
    EXPECT_NE(lines.find("it: it has no pictures folder"), std::string::npos) << lines;

    // A damaged English words file leaves English with Pindle's own words.
    pindle_test::writeText(top / "words.txt", "language en\n");
    std::ostringstream damaged;
    offered = pindle::data::languagesIn(top.string(), damaged);
    EXPECT_EQ(offered[0].code, "en");
    EXPECT_EQ(offered[0].words.at("a"), "apple");
    EXPECT_NE(damaged.str().find("words.txt line 1"), std::string::npos) << damaged.str();
}

// The desktop's language: what gettext would take, matched against what the default set holds.
TEST(Language, TakesTheDesktopsLanguageAsGettextReadsIt) {
    pindle_test::TempDir dir;
    const fs::path top = dir / "defaults";
    fs::create_directories(top);
    for (const char* code : {"de", "fr", "es", "it", "pt_BR"})
        makeSet(top / "languages" / code, wordsText(std::string("language ") + code + " X"));
    std::ostringstream quiet;
    const auto offered = pindle::data::languagesIn(top.string(), quiet);
    ASSERT_EQ(offered.size(), 6u) << quiet.str();

    struct Case {
        std::map<std::string, std::string> env;
        const char* code;
    };
    const Case cases[] = {
        {{}, "en"},
        {{{"LANG", "de_DE.UTF-8"}}, "de"},
        {{{"LANG", "de_AT.UTF-8@euro"}}, "de"},
        {{{"LANG", "pt_BR.UTF-8"}}, "pt_BR"},
        {{{"LANG", "pt_PT.UTF-8"}}, "pt_BR"},  // the language's only set
        {{{"LANG", "fr_CA.UTF-8"}}, "fr"},
        {{{"LANG", "en_US.UTF-8"}}, "en"},
        {{{"LANG", "ja_JP.UTF-8"}}, "en"},
        {{{"LANG", "C"}}, "en"},
        // C and POSIX: gettext leaves LANGUAGE aside.
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, "en"},
        {{{"LC_ALL", "POSIX"}, {"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr"}}, "en"},
        {{{"LANGUAGE", "fr"}}, "en"},  // no locale at all is C
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:de"}}, "fr"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "ja::es_MX"}}, "es"},
        // The list is all gettext tries: none of it offered is English, not LANG.
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "ja:ko"}}, "en"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", ""}}, "de"},
        {{{"LC_ALL", "it_IT.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "de_DE.UTF-8"}},
         "it"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "fr"},
        {{{"LC_MESSAGES", "es_ES.UTF-8"}, {"LANG", "C"}}, "es"},
        {{{"LANG", "d"}}, "en"},
        {{{"LANG", "_DE"}}, "en"},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const auto& [name, value] : c.env) trace += name + "=" + value + " ";
        SCOPED_TRACE(trace);
        EXPECT_EQ(pindle::data::desktopLanguage(offered, only(c.env)), c.code);
    }
}

TEST(Language, TakesTheParentsChoiceWhereThereIsOneAndSaysWhenItIsUnknown) {
    pindle_test::TempDir dir;
    const fs::path top = dir / "defaults";
    fs::create_directories(top);
    makeSet(top / "languages" / "de", wordsText("language de Deutsch"));
    makeSet(top / "languages" / "fr", wordsText("language fr Français"));
    makeSet(top / "languages" / "pt_BR", wordsText("language pt_BR Português"));
    const fs::path data = dir / "data";
    fs::create_directories(data);
    const auto german = only({{"LANG", "de_DE.UTF-8"}});

    struct Case {
        const char* settings;  // nullptr: no settings file
        const char* code;
        const char* said;  // part of the one line, or "" for none
    };
    const Case cases[] = {
        {nullptr, "de", ""},
        {"language = fr\n", "fr", ""},
        {"escape-ends-only-when-held = yes\nlanguage=en\n", "en", ""},
        {"language = pt_BR\n", "pt_BR", ""},
        {"language = pt-br\n", "pt_BR", ""},
        {"language = FR\n", "fr", ""},
        {"language = Français\n", "fr", ""},
        {"language = klingon\n", "de",
         "settings: Pindle has no language \"klingon\" (it has en, de, fr, pt_BR), so it speaks "
         "the "
         "desktop's language, Deutsch; choose one in Pindle Studio"},
        {"language = it\n", "de", "no language \"it\""},
        {"language = \x1b[2J\n", "de", "\\e[2J"},
        {"language =\n", "de", "line 1: not understood"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "none");
        fs::remove(data / "settings");
        if (c.settings) pindle_test::writeText(data / "settings", c.settings);
        std::ostringstream said;
        const Language chosen =
            pindle::data::chosenLanguage(top.string(), data.string(), said, german);
        EXPECT_EQ(chosen.code, c.code);
        const std::string lines = said.str();
        if (*c.said == '\0') {
            EXPECT_EQ(lines, "");
        } else {
            EXPECT_NE(lines.find(c.said), std::string::npos) << lines;
            EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
        }
    }
    // Without the desktop's language, the line says what Pindle speaks without calling it so.
    pindle_test::writeText(data / "settings", "language = klingon\n");
    std::ostringstream said;
    EXPECT_EQ(pindle::data::chosenLanguage(top.string(), data.string(), said, only({})).code, "en");
    EXPECT_NE(said.str().find("so it speaks English; choose"), std::string::npos) << said.str();

    // What Studio writes is read back, and nothing can be slipped into the file through it.
    pindle::data::Settings settings;
    settings.escapeHeld = true;
    settings.language = "pt_BR";
    pindle::data::writeSettings((data / "settings").string(), settings);
    std::ostringstream none;
    const pindle::data::Settings back =
        pindle::data::readSettings((data / "settings").string(), none);
    EXPECT_TRUE(back.escapeHeld);
    EXPECT_EQ(back.language, "pt_BR");
    EXPECT_EQ(none.str(), "");
    settings.language = "de\nescape-ends-only-when-held = no";
    EXPECT_THROW(pindle::data::writeSettings((data / "settings").string(), settings),
                 std::invalid_argument);
}

}  // namespace
