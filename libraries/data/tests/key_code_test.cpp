// The key code a key answers by, layout by layout: what wxGTK reported for each physical key
// (measured under Xvfb with the layout set by setxkbmap, the key sent by its key code through
// XTest), against the code the key has on the system Pindle was first made for.
#include "data/key_code.h"

#define XK_TECHNICAL  // AltGr+1 of the Polish layout: notequal
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <cctype>
#include <string>

namespace {

using pindle::data::keyCodeOf;
using pindle::data::KeyDown;

struct Case {
    const char* layout;  // as setxkbmap names it; "…, Wayland" where GTK read no level 0 for wx
    const char* key;     // the physical key, by the US layout's label
    unsigned hardwareCode;
    unsigned keysym;
    int toolkitCode;  // what wxGTK's GetKeyCode gave
    int expected;
};

std::string show(int code) {
    if (code > ' ' && code < 127) return "'" + std::string(1, static_cast<char>(code)) + "'";
    return std::to_string(code);
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.layout << ", " << c.key; }

class KeyCodeOf : public testing::TestWithParam<Case> {};

TEST_P(KeyCodeOf, IsTheKeysOwn) {
    const Case& c = GetParam();
    EXPECT_EQ(show(keyCodeOf(KeyDown{c.toolkitCode, c.keysym, c.hardwareCode})), show(c.expected));
}

// clang-format off
const Case cases[] = {
    // The US layout, where the toolkit's code was always right.
    {"us", "1", 10, XK_1, '1', '1'},
    {"us", "0", 19, XK_0, '0', '0'},
    {"us", "shift+1", 10, XK_exclam, '1', '1'},
    {"us", "a", 38, XK_a, 'A', 'A'},
    {"us", "shift+a", 38, XK_A, 'A', 'A'},
    {"us", "q", 24, XK_q, 'Q', 'Q'},
    {"us", "m", 58, XK_m, 'M', 'M'},
    {"us", "semicolon", 47, XK_semicolon, ';', ';'},
    {"us", "apostrophe", 48, XK_apostrophe, '\'', '\''},
    {"us", "comma", 59, XK_comma, ',', ','},
    {"us", "bracketleft", 34, XK_bracketleft, '[', '['},
    {"us", "space", 65, XK_space, ' ', ' '},
    {"us", "Return", 36, XK_Return, WXK_RETURN, WXK_RETURN},
    {"us", "Escape", 9, XK_Escape, WXK_ESCAPE, WXK_ESCAPE},
    {"us", "F1", 67, XK_F1, WXK_F1, WXK_F1},
    {"us", "KP_1", 87, XK_KP_1, WXK_NUMPAD1, WXK_NUMPAD1},
    {"us", "KP_End", 87, XK_KP_End, WXK_NUMPAD_END, WXK_NUMPAD_END},
    {"us", "Super_L", 133, XK_Super_L, WXK_ALT, WXK_WINDOWS_LEFT},
    {"us", "Super_R", 134, XK_Super_R, WXK_ALT, WXK_ALT},
    {"us, Wayland", "shift+1", 10, XK_exclam, '!', '1'},
    // AZERTY: the main row gives digits only with Shift; letters by the letter on the key.
    {"fr", "1", 10, XK_ampersand, '&', '1'},
    {"fr", "2", 11, XK_eacute, 0xe9, '2'},
    {"fr", "4", 13, XK_apostrophe, '\'', '4'},
    {"fr", "9", 18, XK_ccedilla, 0xe7, '9'},
    {"fr", "0", 19, XK_agrave, 0xe0, '0'},
    {"fr", "shift+1", 10, XK_1, '&', '1'},
    {"fr", "shift+2", 11, XK_2, 0xe9, '2'},
    {"fr", "q", 24, XK_a, 'A', 'A'},
    {"fr", "a", 38, XK_q, 'Q', 'Q'},
    {"fr", "z", 52, XK_w, 'W', 'W'},
    {"fr", "semicolon", 47, XK_m, 'M', 'M'},
    {"fr", "m", 58, XK_comma, ',', ','},
    {"fr", "comma", 59, XK_semicolon, ';', ';'},
    {"fr", "period", 60, XK_colon, ':', ':'},
    {"fr", "apostrophe", 48, XK_ugrave, 0xf9, 0xf9},
    {"fr", "bracketleft", 34, XK_dead_circumflex, 0, 0},
    {"fr", "equal", 21, XK_equal, '=', '='},
    {"fr", "altgr+q", 24, XK_ae, 'A', 'A'},
    {"fr", "altgr+e", 26, XK_EuroSign, 0, 'E'},
    {"fr, Wayland", "1", 10, XK_ampersand, '&', '1'},
    {"fr, Wayland", "q", 24, XK_a, 'A', 'A'},
    // QWERTZ: Y and Z swapped; the national letters' keys give their letters, which name nothing.
    {"de", "y", 29, XK_z, 'Z', 'Z'},
    {"de", "z", 52, XK_y, 'Y', 'Y'},
    {"de", "minus", 20, XK_ssharp, 0xdf, 0xdf},
    {"de", "bracketleft", 34, XK_udiaeresis, 0xfc, 0xfc},
    {"de", "semicolon", 47, XK_odiaeresis, 0xf6, 0xf6},
    {"de", "apostrophe", 48, XK_adiaeresis, 0xe4, 0xe4},
    {"de", "shift+apostrophe", 48, XK_Adiaeresis, 0xe4, 0xe4},
    {"de", "backslash", 51, XK_numbersign, '#', '#'},
    {"de", "grave", 49, XK_dead_circumflex, 0, 0},
    {"de", "altgr+q", 24, XK_at, 'Q', 'Q'},
    {"de", "altgr+e", 26, XK_EuroSign, 0, 'E'},
    {"de", "AltGr", 108, XK_ISO_Level3_Shift, 0, 0},
    // Czech: no digit on the main row unshifted.
    {"cz", "1", 10, XK_plus, '+', '1'},
    {"cz", "2", 11, XK_ecaron, 0, '2'},
    {"cz", "5", 14, XK_rcaron, 0, '5'},
    {"cz", "0", 19, XK_eacute, 0xe9, '0'},
    {"cz", "shift+2", 11, XK_2, 0x1ec, '2'},
    {"cz", "y", 29, XK_z, 'Z', 'Z'},
    {"cz", "semicolon", 47, XK_uring, 0, 0},
    {"cz", "grave", 49, XK_semicolon, ';', ';'},
    // Cyrillic, Greek and Hebrew letters: the US letter of their place.
    {"ru", "a", 38, XK_Cyrillic_ef, 0, 'A'},
    {"ru", "b", 56, XK_Cyrillic_i, 0, 'B'},
    {"ru", "q", 24, XK_Cyrillic_shorti, 0, 'Q'},
    {"ru", "m", 58, XK_Cyrillic_softsign, 0, 'M'},
    {"ru", "shift+a", 38, XK_Cyrillic_EF, 0, 'A'},
    {"ru", "1", 10, XK_1, '1', '1'},
    {"ru", "bracketleft", 34, XK_Cyrillic_ha, 0, 0},
    {"ru", "semicolon", 47, XK_Cyrillic_zhe, 0, 0},
    {"ru", "comma", 59, XK_Cyrillic_be, 0, 0},
    {"ru", "slash", 61, XK_period, '.', '.'},
    {"ua", "a", 38, XK_Cyrillic_ef, 0, 'A'},
    {"ua", "s", 39, XK_Ukrainian_i, 0, 'S'},
    {"ua", "bracketright", 35, XK_Ukrainian_yi, 0, 0},
    {"ua", "grave", 49, XK_apostrophe, '\'', '\''},
    {"gr", "a", 38, XK_Greek_alpha, 0, 'A'},
    {"gr", "b", 56, XK_Greek_beta, 0, 'B'},
    {"gr", "w", 25, XK_Greek_finalsmallsigma, 0, 'W'},
    {"gr", "shift+i", 31, XK_Greek_IOTA, 0, 'I'},
    {"gr", "q", 24, XK_semicolon, ';', ';'},
    {"gr", "semicolon", 47, XK_dead_acute, 0, 0},
    {"il", "a", 38, XK_hebrew_shin, 0, 'A'},
    {"il", "b", 56, XK_hebrew_nun, 0, 'B'},
    {"il", "comma", 59, XK_hebrew_taw, 0, 0},
    {"il", "q", 24, XK_slash, '/', '/'},
    {"il", "shift+q", 24, XK_Q, '/', 'Q'},
    {"il", "shift+i", 31, XK_I, 0xcef, 'I'},
    // Dvorak: by the letter on the key; its punctuation on the US letters' places stays.
    {"us dvorak", "a", 38, XK_a, 'A', 'A'},
    {"us dvorak", "s", 39, XK_o, 'O', 'O'},
    {"us dvorak", "slash", 61, XK_z, 'Z', 'Z'},
    {"us dvorak", "q", 24, XK_apostrophe, '\'', '\''},
    {"us dvorak", "z", 52, XK_semicolon, ';', ';'},
    {"us dvorak", "minus", 20, XK_bracketleft, '[', '['},
    // Two groups: X11 reads the first group's letter for the second group's keysym.
    {"us,ru, group 2", "a", 38, XK_Cyrillic_ef, 0, 'A'},
    {"ru,us, group 2", "a", 38, XK_a, 0x6c6, 'A'},
    {"ru,us, group 2", "q", 24, XK_q, 0x6ca, 'Q'},
    // Turkish: dotless ı and dotted İ are I, on either key.
    {"tr", "i", 31, XK_idotless, 0, 'I'},
    {"tr", "shift+i", 31, XK_I, 0x2b9, 'I'},
    {"tr", "apostrophe", 48, XK_i, 'I', 'I'},
    {"tr", "shift+apostrophe", 48, XK_Iabovedot, 0, 'I'},
    {"tr", "bracketleft", 34, XK_gbreve, 0, 0},
    {"tr", "semicolon", 47, XK_scedilla, 0, 0},
    {"tr", "comma", 59, XK_odiaeresis, 0xf6, 0xf6},
    {"tr, Wayland", "i", 31, 0x1000131, 0, 'I'},
    // Polish: AltGr's letters are their keys' letters.
    {"pl", "altgr+a", 38, XK_aogonek, 0, 'A'},
    {"pl", "altgr+e", 26, XK_eogonek, 0, 'E'},
    {"pl", "altgr+l", 46, XK_lstroke, 0, 'L'},
    {"pl", "altgr+q", 24, XK_Greek_pi, 0, 'Q'},
    {"pl", "altgr+1", 10, XK_notequal, 0, '1'},
    // Spanish, Swedish, Danish: their letters' keys name nothing, their punctuation stays.
    {"es", "semicolon", 47, XK_ntilde, 0xf1, 0xf1},
    {"es", "minus", 20, XK_apostrophe, '\'', '\''},
    {"se", "bracketleft", 34, XK_aring, 0xe5, 0xe5},
    {"dk", "semicolon", 47, XK_ae, 0xe6, 0xe6},
    {"dk", "apostrophe", 48, XK_oslash, 0xf8, 0xf8},
    {"dk", "slash", 61, XK_minus, '-', '-'},
    // A keysym the layout does not have, which xdotool puts on a spare key code.
    {"us", "spare key", 255, XK_Cyrillic_ef, 0, 0},
    // A keymap of wtype's own, with each key it types on the next key code from 9 up.
    {"wtype", "q", 10, XK_q, 'Q', 'Q'},
    {"wtype", "a", 12, XK_a, 'A', 'A'},
    {"wtype", "5", 24, XK_5, '5', '5'},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Layouts, KeyCodeOf, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name =
                                 std::string(info.param.layout) + "_" + info.param.key;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// Every letter of the US layout's places answers by place under a layout with no Latin letter,
// and every digit of the main row is its own whatever the layout gives there.
TEST(KeyCodeOfPlaces, EveryLetterAndDigitOfThePc105Keyboard) {
    const std::pair<unsigned, const char*> rows[] = {
        {24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}};
    int letters = 0;
    for (const auto& [first, row] : rows)
        for (unsigned i = 0; row[i]; ++i, ++letters)
            EXPECT_EQ(keyCodeOf(KeyDown{0, XK_Cyrillic_a, first + i}), row[i]) << first + i;
    EXPECT_EQ(letters, 26);
    for (unsigned code = 10; code <= 19; ++code)
        EXPECT_EQ(keyCodeOf(KeyDown{0, XK_numerosign, code}),
                  '0' + static_cast<int>((code - 9) % 10))
            << code;
    EXPECT_EQ(keyCodeOf(KeyDown{0, XK_Cyrillic_a, 9}), 0);
    EXPECT_EQ(keyCodeOf(KeyDown{0, XK_Cyrillic_a, 20}), 0);
}

}  // namespace
