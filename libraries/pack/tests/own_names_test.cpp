// Which name a parent's own file answers, and the advice for one that answers none.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/key_tables.h"
#include "pack/own_files.h"
#include "support/temp_dir.h"

namespace {

// Which name a file answers, and the fix for one that answers none.
TEST(OwnNames, TellsThePlainMistakes) {
    using pindle::pack::OwnKind;
    const struct {
        const char* file;
        OwnKind kind;
        const char* name;  // empty: ignored
        const char* note;
    } cases[] = {
        {"a.wav", OwnKind::Sound, "a", ""},
        {"apple.MP3", OwnKind::Sound, "apple", ""},
        {"f1.flac", OwnKind::Sound, "f1", ""},
        {"A.ogg", OwnKind::Sound, "", "A.ogg: names are lower case; rename it a.ogg"},
        {"Apple.JPG", OwnKind::Picture, "", "Apple.JPG: names are lower case; rename it apple.jpg"},
        {"ice cream.ogg", OwnKind::Sound, "",
         "ice cream.ogg: did you mean ice-cream? Rename it ice-cream.ogg"},
        {"ice_cream.png", OwnKind::Picture, "",
         "ice_cream.png: did you mean ice-cream? Rename it ice-cream.png"},
        {"aple.wav", OwnKind::Sound, "", "aple.wav: did you mean apple? Rename it apple.wav"},
        {"window.jpg", OwnKind::Picture, "",
         "window.jpg: did you mean windows2? Rename it windows2.jpg"},
        {"z.jpg", OwnKind::Picture, "",
         "z.jpg: pictures are named after the word; rename it zebra.jpg"},
        {"hello.ogg", OwnKind::Sound, "",
         "hello.ogg: Pindle never asks for a sound named hello; Pindle Studio and the parents' "
         "guide list the names"},
        {"ab.ogg", OwnKind::Sound, "",
         "ab.ogg: Pindle never asks for a sound named ab; Pindle Studio and the parents' guide "
         "list the names"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const pindle::pack::Naming n = pindle::pack::nameOwnFile(c.file, c.kind);
        EXPECT_EQ(n.name.value_or(""), c.name);
        EXPECT_EQ(n.note, c.note);
    }
}

// Every name Pindle asks for, missed the way a parent may miss it: a letter typed twice, what
// Pindle says for it ("page up", "window"), upper case; and the keys by the names a keyboard, X
// or a manual gives them. Each gets the advice that names it.
TEST(OwnNames, EveryNameNearlyWrittenGetsItsName) {
    using pindle::pack::OwnKind;
    auto check = [](const std::string& miss, const std::string& name, OwnKind kind) {
        const std::string ext = kind == OwnKind::Sound ? ".wav" : ".jpg";
        const std::string file = miss + ext;
        std::string lowerMiss = miss;
        for (char& c : lowerMiss) c = char(std::tolower(static_cast<unsigned char>(c)));
        const std::string note =
            lowerMiss == name ? file + ": names are lower case; rename it " + name + ext
                              : file + ": did you mean " + name + "? Rename it " + name + ext;
        const pindle::pack::Naming n = pindle::pack::nameOwnFile(file, kind);
        EXPECT_EQ(n.note, note);
        EXPECT_FALSE(n.name.has_value()) << *n.name;
    };
    size_t checked = 0;
    for (const pindle::data::Row& row : pindle::data::catalogue()) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> misses;
        // Shorter names have no typo of their own: "ab" is as near to "a" as to "b".
        if (row.name.size() >= 4) misses.push_back(row.name.substr(0, 2) + row.name.substr(1));
        std::string said = row.say;
        for (char& c : said) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (said != row.name) misses.push_back(row.say);
        std::string upper = row.name;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (upper != row.name) misses.push_back(upper);
        for (const std::string& miss : misses) {
            check(miss, row.name, OwnKind::Sound);
            if (row.kind == pindle::data::Row::Word) check(miss, row.name, OwnKind::Picture);
        }
        checked += !misses.empty();
        EXPECT_EQ(pindle::pack::nameOwnFile(row.name + ".wav", OwnKind::Sound).name, row.name);
    }
    // Digits have no near miss of their own; every other name has.
    EXPECT_EQ(checked, pindle::data::catalogue().size() - 10);

    const struct {
        const char* miss;
        const char* name;
    } keys[] = {
        {"apostrophe", "tick"},
        {"apostrofe", "tick"},
        {"window", "windows2"},
        {"Window", "windows2"},
        {"windows", "windows"},
        {"super_l", "windows"},
        {"Super L", "windows"},
        {"enter", "return"},
        {"minus", "dash"},
        {"hyphen", "dash"},
        {"period", "dot"},
        {"full stop", "dot"},
        {"hash", "number"},
        {"numbersign", "number"},
        {"backquote", "grave"},
        {"backtick", "grave"},
        {"bracketleft", "leftbracket"},
        {"bracketright", "rightbracket"},
        {"Page_Up", "pageup"},
        {"prior", "pageup"},
        {"Next", "pagedown"},
        {"Caps_Lock", "capslock"},
        {"ctrl", "control"},
        {"Control_R", "control"},
        {"Shift_L", "shift"},
        {"Alt_L", "alt"},
        {"equal", "equals"},
        {"del", "delete"},
        {"left arrow", "left"},
        {"BackSpace", "backspace"},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.miss);
        if (std::string(k.miss) == k.name) {
            EXPECT_EQ(pindle::pack::nameOwnFile(k.miss + std::string(".wav"), OwnKind::Sound).name,
                      k.name);
        } else {
            check(k.miss, k.name, OwnKind::Sound);
        }
    }
}

// In the family's language the words answer beside the English names: the word's sound and its
// picture, by the same rule (lower case, one file a name).
TEST(OwnNames, TheLanguagesWordsAnswerBesideTheEnglishNames) {
    using pindle::pack::OwnKind;
    pindle::data::Language german{"de", "Deutsch", "", pindle::data::makeWords()};
    german.words["a"] = "apfel";
    german.words["l"] = "löwe";
    german.words["d"] = "dash";  // one of Pindle's English names: it stays the key's
    pindle_test::TempDir dir;
    for (const char* name : {"apfel.ogg", "a.wav", "Löwe.ogg", "löwe.ogg", "dash.ogg", "lion.ogg"})
        pindle_test::writeText(dir / name, "");
    std::map<std::string, std::string> answers;  // file -> its name, or its note
    for (const auto& e : pindle::pack::readOwnFolder(dir.str(), OwnKind::Sound, {}, &german))
        answers[e.fileName] = e.answers() ? *e.name : e.note;
    const std::map<std::string, std::string> expected = {
        {"a.wav", "a"},
        {"apfel.ogg", "apple"},
        {"Löwe.ogg", "Löwe.ogg: names are lower case; rename it löwe.ogg"},
        {"dash.ogg", "dash"},
        {"lion.ogg", "lion"},
        {"löwe.ogg", "löwe.ogg: lion.ogg is already the word lion, for l; remove one of the two"},
    };
    EXPECT_EQ(answers, expected);
    pindle_test::writeText(dir / "Apfel.jpg", "");
    pindle_test::writeText(dir / "apfel.jpg", "");
    std::map<std::string, std::string> pictures;
    for (const auto& e : pindle::pack::readOwnFolder(dir.str(), OwnKind::Picture, {}, &german))
        if (e.kind == OwnKind::Picture) pictures[e.fileName] = e.answers() ? *e.name : e.note;
    EXPECT_EQ(pictures, (std::map<std::string, std::string>{
                            {"Apfel.jpg", "Apfel.jpg: names are lower case; rename it apfel.jpg"},
                            {"apfel.jpg", "apple"}}));
    const pindle::data::Language english{"en", "English", "", pindle::data::makeWords()};
    // English, and a folder read without a language, answer only the English names.
    for (const auto& e : pindle::pack::readOwnFolder(dir.str(), OwnKind::Picture, {}, &english))
        EXPECT_FALSE(e.answers()) << e.fileName;
    for (const auto& e : pindle::pack::readOwnFolder(dir.str(), OwnKind::Picture))
        EXPECT_FALSE(e.answers()) << e.fileName;
}

}  // namespace
