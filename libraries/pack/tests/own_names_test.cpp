// Which name a parent's own file answers, and the advice for one that answers none.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "pack/own_files.h"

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

}  // namespace
